// kiln-bundle: packs a folder into a face-paint asset bundle and records its version in the
// folder's manifest bundle.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "engine/core/ProcessExit.h"
#include "services/kiln-bundle/BundlePacker.h"

namespace {

int Main(int argc, char** argv) {
  CLI::App app{
      "kiln-bundle: packs every file below --source into the bundle --out/NAME (asset names are "
      "the paths below --source in lower case) and writes or updates the manifest bundle "
      "--out/<name of --out> with the bundle's SHA-256 version hash."};
  std::string source, out, name;
  app.add_option("--source", source, "folder to pack")->required()->check(CLI::ExistingDirectory);
  app.add_option("--out", out,
                 "platform folder the bundle and the manifest go to (e.g. .../Android)")
      ->required();
  app.add_option("--name", name, "bundle name (default: the name of --source)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;  // a wrong call is a failure like any other
  }
  if (name.empty()) name = std::filesystem::path(source).lexically_normal().filename().string();
  if (name.empty())
    name = std::filesystem::path(source).lexically_normal().parent_path().filename().string();

  kilnbundle::PackResult r;
  try {
    r = kilnbundle::PackFolder(source, out, name);
  } catch (const std::exception& e) {
    // Whatever the folder holds, the answer is a message, never an abort.
    r.error = e.what();
  }
  if (!r.ok) {
    std::cerr << "kiln-bundle: " << r.error << "\n";
    return 2;
  }
  std::printf("%s: %zu assets, %llu bytes, version %s\n", name.c_str(), r.assets,
              static_cast<unsigned long long>(r.bytes), r.hash.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiln::core::FinishProcess(Main(argc, argv)); }
