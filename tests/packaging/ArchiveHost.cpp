// A host as a developer would write one from the Windows archive alone: loads the DLL from the
// path it is given, finds every export and calls PlugInInfo. Prints what it reports; exits 1
// when the DLL does not load, lacks an export or reports other words.
#include <cstdio>
#include <string>

#include "host/PluginExports.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: archive_host DLL\n");
    return 2;
  }
  std::string error;
  const auto library = platform::CDynamicLibrary::Open(argv[1], error);
  if (!library) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  CPluginExports exports;
  if (const char* missing = exports.Bind(*library)) {
    std::fprintf(stderr, "%s does not export %s\n", argv[1], missing);
    return 1;
  }
  PluginInfoRecord info{};
  info.size = sizeof info;
  if (exports.PlugInInfo(&info) != 1) {
    std::fprintf(stderr, "PlugInInfo refused a record of %u bytes\n", info.size);
    return 1;
  }
  std::string name;
  for (const PluginChar* c = info.name; *c != 0; ++c) name += static_cast<char>(*c);
  std::printf("%s, interface 0x%08X, kind %u\n", name.c_str(), info.apiVersion, info.kind);
  const bool expected = info.size == 24 && info.reserved == 0 && name == "Band Reject Filter" &&
                        info.apiVersion == 0x00050000u && info.kind == 2;
  return expected ? 0 : 1;
}
