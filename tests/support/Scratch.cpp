/*
 * Gives a test a uniquely named temporary folder and registry key, and small helpers to read and
 * write files there. One generated name serves both, so leftovers of a broken-off run can be
 * matched.
 */
#include "tests/support/Scratch.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

#include "tests/support/ScratchRegistry.h"

namespace {

std::string UniqueName() {
  static std::atomic<int> counter{0};
  std::ostringstream name;
  // The process id keeps test programs running side by side apart; the counter separates names
  // made within one clock tick.
  name << "bandreject-test-" << ScratchProcessId() << "-"
       << std::chrono::steady_clock::now().time_since_epoch().count() << "-" << counter++;
  return name.str();
}

}  // namespace

TestWideString Wide(const char* text) {
  TestWideString result;
  // Widens one char to one PluginChar, which suits ASCII text only.
  for (; *text != 0; ++text) result.push_back(static_cast<PluginChar>(*text));
  return result;
}

CScratch::CScratch() {
  const std::string name = UniqueName();
  folder_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(folder_);
  key_ = Wide(("Software\\bandreject-tests\\" + name).c_str());
  UseScratchRegistry(folder_);
}

CScratch::~CScratch() {
  RemoveScratchRegistry(key_.c_str());
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

TestWideString CScratch::File(const char* name) const {
  const std::u16string path = Path(name).u16string();
  return TestWideString(path.begin(), path.end());
}

std::string CScratch::Read(const char* name) const {
  std::ifstream file(Path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void CScratch::Write(const char* name, const std::string& bytes) const {
  std::ofstream file(Path(name), std::ios::binary | std::ios::trunc);
  file << bytes;
}
