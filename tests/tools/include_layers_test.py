#!/usr/bin/env python3
"""The include-layer check on small trees: it passes a tree whose folders stand in one
direction and fails, naming the file and line, on each kind of broken layer."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                      "check_include_layers.py")

# A tree that holds: every folder includes only what stands below it.
SOUND_TREE = {
    "engine/core/Log.h": "",
    "engine/net/Request.h": '#include "engine/core/Log.h"\n',
    "engine/xml/Document.h": '#include "engine/net/Request.h"\n',
    "engine/render/Draw.cpp": '#include "engine/core/Log.h"\n',
    "engine/app/Application.cpp": '#include "engine/render/Draw.cpp"\n',
    "engine/face/clip/Clip.cpp": '#include "engine/render/Draw.cpp"\n',
    "module/common/Helper.h": '#include "engine/core/Log.h"\n',
    "module/launch/Settings.h": '#include "module/common/Helper.h"\n',
    "module/tracker/feeds/Controller.h": '#include "module/launch/Settings.h"\n',
    "module/tracker/field/View.cpp": '#include "module/tracker/feeds/Controller.h"\n',
    "module/tracker/panels/Panel.cpp": (
        '#include "module/tracker/field/View.cpp"\n#include "Panel.h"\n'),
    "module/tracker/panels/Panel.h": '#include "module/tracker/feeds/Controller.h"\n',
    "module/facepaint/Loader.cpp": '#include "module/launch/Settings.h"\n',
    "module/capture/Recorder.cpp": '#include "module/facepaint/Loader.cpp"\n',
    "host/Runner.cpp": '#include "module/launch/Settings.h"\n',
}

# (case, files added to the sound tree, texts the report must hold)
BROKEN = [
    ("a loop inside a feature",
     {"module/tracker/feeds/Controller.cpp": '#include "module/tracker/panels/Panel.h"\n'},
     ["loop between module/tracker/feeds, module/tracker/field, module/tracker/panels",
      "module/tracker/feeds/Controller.cpp:1 includes module/tracker/panels/Panel.h",
      "stands above module/tracker/feeds"]),
    ("a loop reached through a relative include",
     {"module/tracker/feeds/Controller.cpp": '#include "../panels/Panel.h"\n'},
     ["module/tracker/feeds/Controller.cpp:1 includes module/tracker/panels/Panel.h"]),
    ("a loop between engine folders of one rank",
     {"engine/net/Parse.cpp": '// reads documents\n#include "engine/xml/Document.h"\n'},
     ["loop between engine/net, engine/xml",
      "engine/net/Parse.cpp:2 includes engine/xml/Document.h"]),
    ("an engine folder including one above it",
     {"engine/render/Camera.cpp": '#include "engine/app/Application.cpp"\n'},
     ["engine/app stands above engine/render",
      "engine/render/Camera.cpp:1 includes engine/app/Application.cpp"]),
    ("an engine folder with no place in the order",
     {"engine/physics/Body.cpp": '#include "engine/core/Log.h"\n'},
     ["engine/physics has no place in the engine order"]),
    ("the engine including the module",
     {"engine/core/Hook.cpp": '#include "module/common/Helper.h"\n'},
     ["the engine includes only the engine", "engine/core/Hook.cpp:1"]),
    ("a feature including another feature",
     {"module/facepaint/Score.cpp": '#include "module/tracker/feeds/Controller.h"\n'},
     ["the feature module/facepaint includes another feature, module/tracker/feeds",
      "module/facepaint/Score.cpp:1"]),
    ("the launch scene including a feature",
     {"module/launch/Camera.cpp": '#include "module/facepaint/Loader.cpp"\n'},
     ["module/launch includes the feature module/facepaint", "module/launch/Camera.cpp:1"]),
    ("shared helpers including the launch scene",
     {"module/common/Keys.cpp": '#include "module/launch/Settings.h"\n'},
     ["module/launch stands above module/common", "module/common/Keys.cpp:1"]),
    ("the module including the host",
     {"module/sound/Sound.cpp": '#include "host/Runner.cpp"\n'},
     ["the module never includes host/", "module/sound/Sound.cpp:1"]),
    ("the module including the services",
     {"module/tracker/feeds/Feed.cpp": '#include "services/kiln-feed/Server.h"\n'},
     ["the module never includes services/", "module/tracker/feeds/Feed.cpp:1"]),
    ("a module folder with no place in the table",
     {"module/chat/Chat.cpp": '#include "module/common/Helper.h"\n'},
     ["module/chat has no place in the module's folders"]),
]


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def run_script(root, *args):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root, *args], capture_output=True,
                          text=True, timeout=60)
    return done.returncode, done.stdout + done.stderr


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        return run_script(root)


GRAPH_PAGE = """# Architecture
<!-- include graph: written by tools/check_include_layers.py --graph -->
<!-- end of the include graph -->
The text after the graph.
"""


class IncludeLayersTest(unittest.TestCase):
    def test_sound_tree_passes(self):
        code, out = run_check(SOUND_TREE)
        self.assertEqual(code, 0, out)
        self.assertIn("include layers hold", out)

    def test_each_broken_layer_fails_naming_the_file(self):
        for case, added, expected in BROKEN:
            with self.subTest(case):
                code, out = run_check({**SOUND_TREE, **added})
                self.assertEqual(code, 1, out)
                for text in expected:
                    self.assertIn(text, out)


class IncludeGraphTest(unittest.TestCase):
    def test_written_graph_is_checked_against_the_tree(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**SOUND_TREE, "docs/architecture.md": GRAPH_PAGE})
            page = os.path.join(root, "docs", "architecture.md")
            code, out = run_script(root, "--check-graph", page)
            self.assertEqual(code, 1, out)  # the page holds no graph yet
            self.assertIn("is not the tree's", out)

            code, out = run_script(root, "--graph", page)
            self.assertEqual(code, 0, out)
            with open(page, encoding="utf-8") as f:
                text = f.read()
            self.assertTrue(text.startswith("# Architecture\n"), text)
            self.assertTrue(text.endswith("The text after the graph.\n"), text)
            for line in ('n_module_tracker_panels --> n_module_tracker_field',
                         'n_host --> n_module_launch', 'n_engine_app --> n_engine_render',
                         'subgraph L0["host and services"]'):
                self.assertIn(line, text)
            # The lowest layer is drawn last, and engine/core sits alone in it.
            self.assertRegex(text, r'subgraph L\d+\["engine, rank 0"\]\n    n_engine_core\["engine/core"\]\n  end\n  n_')
            self.assertEqual(run_script(root, "--check-graph", page)[0], 0)

            write_tree(root, {"module/sound/Sound.cpp": '#include "module/common/Helper.h"\n'})
            code, out = run_script(root, "--check-graph", page)
            self.assertEqual(code, 1, out)
            self.assertIn("--graph " + page, out)

    def test_page_without_the_markers_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**SOUND_TREE, "docs/architecture.md": "# Architecture\n"})
            code, out = run_script(root, "--graph", os.path.join(root, "docs", "architecture.md"))
            self.assertNotEqual(code, 0, out)
            self.assertIn("has no lines", out)


if __name__ == "__main__":
    unittest.main()
