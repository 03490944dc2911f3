// bandreject info: what the plug-in library says about itself.
#include <cstdio>

#include "host/CommandError.h"
#include "host/cli/commands/Commands.h"
#include "host/cli/options/CommandLine.h"
#include "host/library/PluginLibrary.h"
#include "platform/Utf.h"

namespace cli {

namespace {

const char kAbout[] =
    "Usage: bandreject info [OPTION]...\n"
    "Print what the plug-in library reports through PlugInInfo: its name, vendor, the version\n"
    "of the plug-in interface it speaks (not the package's version: see --version) and its\n"
    "kind, and the file it was loaded from.\n";

int RunInfo(const CCommandLine& line, const std::atomic<bool>&) {
  if (!line.Operands().empty()) throw CUsageError("unexpected argument " + line.Operands()[0]);
  const auto plugin = CPluginLibrary::Load(line.Value("plugin").value_or(""));
  PluginInfoRecord info{};
  info.size = sizeof info;
  if (plugin->PlugInInfo(&info) != 1) throw CCommandError("the plug-in refused PlugInInfo");
  std::printf("name:       %s\n", platform::ToUtf8(platform::View(info.name)).c_str());
  std::printf("vendor:     %s\n", platform::ToUtf8(platform::View(info.vendor)).c_str());
  // The word at offset 16 versions the interface between host and plug-in; the package has a
  // version of its own, which --version prints.
  std::printf("interface:  %u.%u (0x%08X)\n", info.apiVersion >> 16, info.apiVersion & 0xFFFFu,
              info.apiVersion);
  std::printf("kind:       %u\n", info.kind);
  std::printf("library:    %s\n", plugin->Path().c_str());
  return 0;
}

}  // namespace

Command InfoCommand() {
  return {"info", "print what the plug-in library reports about itself",
          kAbout, {{"", {PluginOption(), HelpOption()}}},
          "",     RunInfo};
}

}  // namespace cli
