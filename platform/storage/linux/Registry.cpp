// The registry of the Linux build: a hive in one file, read whole for every query and rewritten
// atomically for every change, so that other processes see each change at once.
#include "platform/storage/Registry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "RegistryHive.h"
#include "platform/Utf.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/StorageFiles.h"

namespace platform {

std::string HiveFilePath() {
  const char* configured = std::getenv("BANDREJECT_REGISTRY");
  if (configured != nullptr && *configured != 0) return configured;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config == '/') return std::string(config) + "/bandreject/registry";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != 0) return std::string(home) + "/.config/bandreject/registry";
  return std::string();
}

namespace {

constexpr int32_t kBadPathName = 161;  // ERROR_BAD_PATHNAME
constexpr uintptr_t kFirstRoot = 0x80000000u;

struct COpenKey {
  uint32_t root = 0;
  std::vector<std::u16string> path;
  bool writable = false;
};

// Open keys by handle. Handles are small numbers that never repeat within a process, so a
// stale or made-up handle is refused instead of followed.
class CHandleTable {
 public:
  HKEY Add(COpenKey key) {
    std::lock_guard<std::mutex> lock(mutex_);
    next_ += 4;
    keys_.emplace(next_, std::move(key));
    return reinterpret_cast<HKEY>(next_);
  }

  bool Find(HKEY handle, COpenKey& key) {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if (value >= kFirstRoot && value < kFirstRoot + CRegistryHive::kRootCount) {
      key = COpenKey{static_cast<uint32_t>(value - kFirstRoot), {}, true};
      return true;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = keys_.find(value);
    if (found == keys_.end()) return false;
    key = found->second;
    return true;
  }

  bool Remove(HKEY handle) {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if (value >= kFirstRoot && value < kFirstRoot + CRegistryHive::kRootCount) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    return keys_.erase(value) == 1;
  }

 private:
  std::mutex mutex_;
  uintptr_t next_ = 0x100;
  std::unordered_map<uintptr_t, COpenKey> keys_;
};

CHandleTable& Handles() {
  static CHandleTable table;
  return table;
}

// Creates the folders above path that do not exist yet.
void MakeParentFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0777);
  }
}

// The hive last parsed, kept while its file stays the same: a preset load queries the hive
// five times.
class CParsedHiveCache {
 public:
  std::shared_ptr<const CRegistryHive> Find(const std::string& path,
                                            const CFileIdentity& identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (hive_ == nullptr || path != path_ || !(identity == identity_)) return nullptr;
    return hive_;
  }
  void Keep(const std::string& path, const CFileIdentity& identity,
            std::shared_ptr<const CRegistryHive> hive) {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    identity_ = identity;
    hive_ = std::move(hive);
  }

 private:
  std::mutex mutex_;
  std::string path_;
  CFileIdentity identity_;
  std::shared_ptr<const CRegistryHive> hive_;
};

CParsedHiveCache& ParsedHives() {
  static CParsedHiveCache cache;
  return cache;
}

// Reads the hive as it is now; a missing file is an empty hive.
int32_t LoadHive(std::shared_ptr<const CRegistryHive>& hive) {
  const std::string path = HiveFilePath();
  if (path.empty()) return kRegistryAccessDenied;
  CFileIdentity identity;
  if (IdentifyFile(path, identity)) {
    hive = ParsedHives().Find(path, identity);
    if (hive != nullptr) return kRegistrySuccess;
  }
  std::string text;
  switch (ReadWholeFile(path, text, &identity)) {
    case FileReadResult::kMissing:
      hive = std::make_shared<CRegistryHive>();
      return kRegistrySuccess;
    case FileReadResult::kFailed:
      return kRegistryAccessDenied;
    case FileReadResult::kTooLarge:
      return kRegistryFileTooLarge;
    case FileReadResult::kRead:
      break;
  }
  auto parsed = std::make_shared<CRegistryHive>();
  if (!parsed->Parse(text)) return kRegistryCorrupt;
  ParsedHives().Keep(path, identity, parsed);
  hive = std::move(parsed);
  return kRegistrySuccess;
}

// Applies change to the hive under the writers' lock; change returns a status and whether it
// changed anything. A hive that does not parse is never rewritten.
template <typename Change>
int32_t ChangeHive(Change change) {
  const std::string path = HiveFilePath();
  if (path.empty()) return kRegistryAccessDenied;
  MakeParentFolders(path);
  int32_t status = kRegistrySuccess;
  bool edited = false;
  bool changed = false;
  const bool written = RewriteFileAtomically(path, [&](std::string& text) {
    edited = true;
    CRegistryHive hive;
    if (!hive.Parse(text)) {
      status = kRegistryCorrupt;
      return false;
    }
    status = change(hive, changed);
    if (status != kRegistrySuccess || !changed) return false;
    text = hive.Format();
    return true;
  });
  if (!edited) return kRegistryAccessDenied;  // the file could not be opened or locked
  if (status != kRegistrySuccess || !changed) return status;
  return written ? kRegistrySuccess : kRegistryAccessDenied;
}

// Splits a sub-key path at its backslashes; trailing and doubled ones are ignored.
bool SplitPath(const PluginChar* subKey, std::vector<std::u16string>& path) {
  const std::u16string_view text = View(subKey);
  if (!text.empty() && text.front() == u'\\') return false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u'\\', start);
    if (end == std::u16string_view::npos) end = text.size();
    if (end > start) path.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

int32_t Resolve(HKEY parent, const PluginChar* subKey, COpenKey& key) {
  if (key = COpenKey{}; !Handles().Find(parent, key)) return kRegistryInvalidHandle;
  std::vector<std::u16string> below;
  if (!SplitPath(subKey, below)) return kBadPathName;
  for (std::u16string& component : below) key.path.push_back(std::move(component));
  return kRegistrySuccess;
}

// The key that parent\subKey names, and the hive it is to be looked up in.
int32_t ResolveInHive(HKEY parent, const PluginChar* subKey, COpenKey& key,
                      std::shared_ptr<const CRegistryHive>& hive) {
  const int32_t status = Resolve(parent, subKey, key);
  return status != kRegistrySuccess ? status : LoadHive(hive);
}

}  // namespace

int32_t OpenRegistryKey(HKEY root, const PluginChar* subKey, HKEY* key) {
  if (key == nullptr) return kRegistryInvalidParameter;
  COpenKey target;
  std::shared_ptr<const CRegistryHive> hive;
  int32_t status = ResolveInHive(root, subKey, target, hive);
  if (status != kRegistrySuccess) return status;
  if (!hive->HasKey(target.root, target.path)) return kRegistryNotFound;
  target.writable = false;
  *key = Handles().Add(std::move(target));
  return kRegistrySuccess;
}

int32_t CreateRegistryKey(HKEY root, const PluginChar* subKey, HKEY* key) {
  if (key == nullptr) return kRegistryInvalidParameter;
  COpenKey target;
  std::shared_ptr<const CRegistryHive> hive;
  int32_t status = ResolveInHive(root, subKey, target, hive);
  if (status != kRegistrySuccess) return status;
  if (!hive->HasKey(target.root, target.path)) {
    status = ChangeHive([&](CRegistryHive& current, bool& changed) {
      changed = current.AddKey(target.root, target.path);
      return kRegistrySuccess;
    });
    if (status != kRegistrySuccess) return status;
  }
  target.writable = true;
  *key = Handles().Add(std::move(target));
  return kRegistrySuccess;
}

namespace {

// One value of an open key in hive, as QueryRegistryValue reads it.
int32_t QueryInHive(const CRegistryHive& hive, const COpenKey& open, const PluginChar* name,
                    uint32_t* type, void* data, uint32_t* size) {
  if (size == nullptr) return kRegistryInvalidParameter;
  const CHiveValue* value = hive.FindValue(open.root, open.path, std::u16string(View(name)));
  if (value == nullptr) return kRegistryNotFound;
  if (type != nullptr) *type = value->type;
  const auto length = static_cast<uint32_t>(value->data.size());
  const uint32_t capacity = *size;
  *size = length;
  if (data == nullptr) return kRegistrySuccess;
  if (length > capacity) return kRegistryMoreData;
  value->data.copy(static_cast<char*>(data), length);
  return kRegistrySuccess;
}

// The hive as it is now, for reading values of the open key handle.
int32_t LoadForQuery(HKEY key, COpenKey& open, std::shared_ptr<const CRegistryHive>& hive) {
  if (!Handles().Find(key, open)) return kRegistryInvalidHandle;
  const int32_t status = LoadHive(hive);
  if (status != kRegistrySuccess) return status;
  return hive->HasKey(open.root, open.path) ? kRegistrySuccess : kRegistryKeyDeleted;
}

// Values to store carry data unless they are empty.
bool ValidValues(const RegistryValue* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i].data == nullptr && values[i].size != 0) return false;
  }
  return true;
}

// The bytes a value stores; none when it has no data.
std::string Bytes(const RegistryValue& value) {
  return std::string(static_cast<const char*>(value.data), value.data != nullptr ? value.size : 0);
}

}  // namespace

int32_t QueryRegistryValue(HKEY key, const PluginChar* name, uint32_t* type, void* data,
                           uint32_t* size) {
  const RegistryQuery query{name, type, data, size};
  return QueryRegistryValues(key, &query, 1);
}

int32_t QueryRegistryValues(HKEY key, const RegistryQuery* queries, std::size_t count) {
  COpenKey open;
  std::shared_ptr<const CRegistryHive> hive;
  const int32_t status = LoadForQuery(key, open, hive);
  if (status != kRegistrySuccess) return status;
  int32_t first = kRegistrySuccess;
  for (std::size_t i = 0; i < count; ++i) {
    const RegistryQuery& query = queries[i];
    const int32_t result = QueryInHive(*hive, open, query.name, query.type, query.data, query.size);
    if (first == kRegistrySuccess) first = result;
  }
  return first;
}

int32_t SetRegistryValue(HKEY key, const PluginChar* name, uint32_t type, const void* data,
                         uint32_t size) {
  const RegistryValue value{name, type, data, size};
  return SetRegistryValues(key, &value, 1);
}

int32_t SetRegistryValues(HKEY key, const RegistryValue* values, std::size_t count) {
  COpenKey open;
  if (!Handles().Find(key, open)) return kRegistryInvalidHandle;
  if (!open.writable) return kRegistryAccessDenied;
  if (!ValidValues(values, count)) return kRegistryInvalidParameter;
  return ChangeHive([&](CRegistryHive& hive, bool& changed) {
    for (std::size_t i = 0; i < count; ++i) {
      const RegistryValue& value = values[i];
      // Only a key deleted meanwhile refuses a value; then none of them is stored.
      if (!hive.SetValue(open.root, open.path, std::u16string(View(value.name)), value.type,
                         Bytes(value))) {
        return kRegistryKeyDeleted;
      }
      changed = true;
    }
    return kRegistrySuccess;
  });
}

int32_t StoreRegistryValues(HKEY root, const PluginChar* subKey, const RegistryValue* values,
                            std::size_t count) {
  COpenKey target;
  const int32_t status = Resolve(root, subKey, target);
  if (status != kRegistrySuccess) return status;
  if (!ValidValues(values, count)) return kRegistryInvalidParameter;
  return ChangeHive([&](CRegistryHive& hive, bool& changed) {
    changed = hive.AddKey(target.root, target.path);
    for (std::size_t i = 0; i < count; ++i) {
      const RegistryValue& value = values[i];
      hive.SetValue(target.root, target.path, std::u16string(View(value.name)), value.type,
                    Bytes(value));
      changed = true;
    }
    return kRegistrySuccess;
  });
}

int32_t CloseRegistryKey(HKEY key) {
  return Handles().Remove(key) ? kRegistrySuccess : kRegistryInvalidHandle;
}

}  // namespace platform
