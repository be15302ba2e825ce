#!/usr/bin/env python3
"""The scripts' --help and the documents' links.

Every tools/*.sh and bench/*/*.sh, given -h or --help, prints its usage and exits 0 at once,
and does nothing else: each runs from a copy of the scripts alone, with an empty HOME and
stand-ins for the installers, the build tools and the programs the scripts start, and must
call none of them, create no file and leave HOME empty. Every relative link of README.md
and docs/*.md leads to a file that is there (and to a heading of it, when it names one), the
README's folder table names every folder of the tree, and the README stays short enough to
read in five minutes."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.environ.get(
    "KILN_ROOT", os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")))
README_MAX_LINES = 250
HELP_SECONDS = 10

# Commands a script would call to install, build, test or run something.
STAND_INS = ("apt-get", "apt", "sudo", "dpkg", "dpkg-query", "cmake", "ninja", "ctest", "make",
             "npm", "clang", "clang++", "c++", "gcc", "curl", "ffmpeg", "sox", "cjpeg", "nginx",
             "taskset", "python3", "xvfb-run", "Xvfb")


def scripts(root):
    """The scripts under test, as paths relative to root."""
    found = glob.glob(os.path.join(root, "tools", "*.sh"))
    found += glob.glob(os.path.join(root, "bench", "*", "*.sh"))
    return sorted(os.path.relpath(p, root) for p in found)


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder)
                  for d, _, names in os.walk(folder) for f in names)


def help_problems(root, script, flag):
    """What is wrong with `bash SCRIPT FLAG` run from a copy of root's scripts; [] when fine."""
    with tempfile.TemporaryDirectory() as work:
        tree = os.path.join(work, "tree")
        for rel in scripts(root):
            os.makedirs(os.path.join(tree, os.path.dirname(rel)), exist_ok=True)
            shutil.copy2(os.path.join(root, rel), os.path.join(tree, rel))
        home, shims, calls = (os.path.join(work, n) for n in ("home", "bin", "calls.txt"))
        os.makedirs(home)
        os.makedirs(shims)
        for name in STAND_INS:
            path = os.path.join(shims, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(f'#!/bin/sh\necho "{name} $*" >> "{calls}"\nexit 1\n')
            os.chmod(path, 0o755)
        before = files_under(tree)
        env = {"PATH": shims + ":/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8",
               "KILN_BUILD_DIR": os.path.join(work, "no-build")}
        try:
            done = subprocess.run(["/bin/bash", os.path.join(tree, script), flag], env=env,
                                  cwd=work, capture_output=True, text=True,
                                  timeout=HELP_SECONDS)
        except subprocess.TimeoutExpired:
            return [f"still running after {HELP_SECONDS} s: it starts work"]
        problems = []
        if done.returncode != 0:
            problems.append(f"exit code {done.returncode}: {done.stderr.strip()[-300:]}")
        if "Usage" not in done.stdout:
            problems.append(f'no "Usage" in what it printed: {done.stdout[:300]!r}')
        if os.path.exists(calls):
            with open(calls, encoding="utf-8") as f:
                problems.append("it called " + "; ".join(f.read().splitlines()))
        created = sorted(set(files_under(tree)) - set(before)) + files_under(home)
        if os.path.exists(env["KILN_BUILD_DIR"]):
            created.append(env["KILN_BUILD_DIR"])
        if created:
            problems.append("it created " + ", ".join(created))
        return problems


LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
FENCE = re.compile(r"^(```|~~~)")


def prose_lines(text):
    """The lines of a Markdown text outside its fenced code blocks."""
    inside = False
    for line in text.splitlines():
        if FENCE.match(line.strip()):
            inside = not inside
            continue
        if not inside:
            yield line


def heading_anchor(title):
    """The anchor a Markdown heading gets: lower case, punctuation dropped, spaces to '-'."""
    title = re.sub(r"[`*_]", "", title.strip()).lower()
    return re.sub(r"[^\w\- ]", "", title).replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        return {heading_anchor(line.lstrip("#")) for line in prose_lines(f.read())
                if line.startswith("#")}


def link_problems(root, documents):
    """Every relative link of the documents that leads nowhere, as 'file: link (why)'."""
    problems = []
    for doc in documents:
        path = os.path.join(root, doc)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for target in LINK.findall("\n".join(prose_lines(text))):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # http:, https:, mailto:
            file_part, _, anchor = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) \
                if file_part else path
            if not os.path.exists(dest):
                problems.append(f"{doc}: {target} (no such file)")
            elif anchor and dest.endswith(".md") and anchor not in anchors(dest):
                problems.append(f"{doc}: {target} (no such heading)")
    return problems


def tracked_folders(root):
    """The folders the README's table must name: every top-level folder git tracks, each
    folder of engine/ and services/, and each folder of module/ that holds sources."""
    listed = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True)
    if listed.returncode != 0:
        raise unittest.SkipTest("not a git checkout: " + listed.stderr.strip())
    files = listed.stdout.splitlines()
    folders = set()
    for rel in files:
        parts = rel.split("/")
        if len(parts) < 2:
            continue  # a file at the top
        if parts[0] in ("engine", "services"):
            if len(parts) > 2:
                folders.add("/".join(parts[:2]))
        elif parts[0] == "module":
            if rel.endswith((".h", ".cpp")):
                folders.add("/".join(parts[:-1]))
        else:
            folders.add(parts[0] + "/")
    return sorted(folders)


def table_folders(readme_text):
    """The folders named in the first column of the README's tables."""
    named = set()
    for line in readme_text.splitlines():
        m = re.match(r"^\|\s*([^|]+?)\s*\|", line)
        if m:
            named.update(re.findall(r"`([^`]+)`", m.group(1)))
    return {n if n.endswith("/") or "/" in n else n + "/" for n in named}


def documents(root):
    return ["README.md"] + sorted(os.path.relpath(p, root)
                                  for p in glob.glob(os.path.join(root, "docs", "*.md")))


class HelpTest(unittest.TestCase):
    def test_every_script_prints_its_usage_and_does_nothing_else(self):
        listed = scripts(ROOT)
        self.assertIn("tools/build.sh", listed)
        for script in listed:
            for flag in ("--help", "-h"):
                with self.subTest(script=script, flag=flag):
                    self.assertEqual(help_problems(ROOT, script, flag), [])

    def test_a_script_that_builds_on_help_is_caught(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "tools"))
            with open(os.path.join(root, "tools", "build.sh"), "w", encoding="utf-8") as f:
                f.write('#!/bin/bash\n# Usage: build.sh\ncd "$(dirname "$0")/.."\n'
                        'echo start > build.log\ncmake -S . -B build "$@"\n')
            problems = help_problems(root, "tools/build.sh", "--help")
            self.assertTrue(any("it called cmake -S . -B build --help" in p for p in problems),
                            problems)
            self.assertTrue(any("exit code 1" in p for p in problems), problems)
            self.assertIn("it created build.log", problems)


class DocumentsTest(unittest.TestCase):
    def test_every_relative_link_leads_to_a_file_and_heading(self):
        docs = documents(ROOT)
        self.assertGreater(len(docs), 1, "docs/ holds no pages")
        self.assertEqual(link_problems(ROOT, docs), [])

    def test_broken_links_are_found(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "docs"))
            with open(os.path.join(root, "docs", "a.md"), "w", encoding="utf-8") as f:
                f.write("# Running `kiln-feed`\n\n```sh\n[not](a link.md)\n```\n")
            with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
                f.write("[ok](docs/a.md#running-kiln-feed) [gone](docs/b.md) "
                        "![pic](docs/none.png) [no\nheading](docs/a.md#testing) "
                        "[web](https://example.org/x)\n")
            self.assertEqual(link_problems(root, documents(root)),
                             ["README.md: docs/b.md (no such file)",
                              "README.md: docs/none.png (no such file)",
                              "README.md: docs/a.md#testing (no such heading)"])

    def test_readme_folder_table_names_every_folder(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            named = table_folders(f.read())
        missing = [f for f in tracked_folders(ROOT)
                   if f not in named and f.rstrip("/") not in named]
        self.assertEqual(missing, [], "folders the README's table leaves out")

    def test_readme_reads_in_five_minutes(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            lines = f.read().count("\n")
        self.assertLess(lines, README_MAX_LINES)


if __name__ == "__main__":
    unittest.main()
