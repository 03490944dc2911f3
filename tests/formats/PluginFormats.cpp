/*
 * Loads a plug-in module from the build tree and hides the C interface of its format behind one
 * set of virtual calls. LoadFormatPlugin picks the loader for the format; the loader opens the
 * library, walks its descriptors until one matches the channel count, and hands library and
 * descriptor to a wrapper. The wrapper keeps the library loaded for as long as it lives, so
 * instances must be cleaned up before it is destroyed. Failures are reported to the running test
 * and come back as null.
 */
#include "tests/formats/PluginFormats.h"

#include <gtest/gtest.h>
#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <cstring>

namespace {

std::unique_ptr<platform::CDynamicLibrary> OpenModule(const std::string& relativePath) {
  std::string error;
  auto module =
      platform::CDynamicLibrary::Open(platform::ExecutableDirectory() + "/" + relativePath, error);
  if (!module) ADD_FAILURE() << error;
  return module;
}

// Owns the library because descriptor_ points into it and would dangle once it was unloaded.
class CLv2Plugin : public CFormatPlugin {
 public:
  CLv2Plugin(std::unique_ptr<platform::CDynamicLibrary> module, const LV2_Descriptor* descriptor)
      : module_(std::move(module)), descriptor_(descriptor) {}
  void* Instantiate(double rate) const override {
    // The host offers no features, yet LV2 still wants an array that ends in null.
    const LV2_Feature* const features[] = {nullptr};
    return descriptor_->instantiate(descriptor_, rate, "", features);
  }
  void Connect(void* instance, uint32_t port, float* data) const override {
    descriptor_->connect_port(instance, port, data);
  }
  void Activate(void* instance) const override { descriptor_->activate(instance); }
  void Run(void* instance, uint32_t frames) const override { descriptor_->run(instance, frames); }
  void Cleanup(void* instance) const override { descriptor_->cleanup(instance); }

 private:
  std::unique_ptr<platform::CDynamicLibrary> module_;
  const LV2_Descriptor* descriptor_;
};

class CLadspaPlugin : public CFormatPlugin {
 public:
  CLadspaPlugin(std::unique_ptr<platform::CDynamicLibrary> module,
                const LADSPA_Descriptor* descriptor)
      : module_(std::move(module)), descriptor_(descriptor) {}
  void* Instantiate(double rate) const override {
    // LADSPA takes whole rates, so 44100.5 becomes 44100. Callers must keep out values such as
    // -44100 or NaN, whose conversion to an unsigned type is undefined.
    return descriptor_->instantiate(descriptor_, static_cast<unsigned long>(rate));
  }
  void Connect(void* instance, uint32_t port, float* data) const override {
    descriptor_->connect_port(instance, port, data);
  }
  void Activate(void* instance) const override { descriptor_->activate(instance); }
  void Run(void* instance, uint32_t frames) const override { descriptor_->run(instance, frames); }
  void Cleanup(void* instance) const override { descriptor_->cleanup(instance); }

 private:
  std::unique_ptr<platform::CDynamicLibrary> module_;
  const LADSPA_Descriptor* descriptor_;
};

std::unique_ptr<CFormatPlugin> LoadLv2(uint32_t channels) {
  auto module = OpenModule("../lv2/bandreject.lv2/bandreject.so");
  if (!module) return nullptr;
  auto entry = reinterpret_cast<LV2_Descriptor_Function>(module->Symbol("lv2_descriptor"));
  if (entry == nullptr) return nullptr;
  // Every count other than 1 selects the stereo plug-in.
  const char* uri = channels == 1 ? "urn:bandreject:lv2:mono" : "urn:bandreject:lv2:stereo";
  // The entry function returns null past the last index, which ends the search.
  for (uint32_t i = 0; const LV2_Descriptor* d = entry(i); ++i) {
    // Moving the pointer hands over ownership without unloading the library, so d stays valid.
    if (std::strcmp(d->URI, uri) == 0) return std::make_unique<CLv2Plugin>(std::move(module), d);
  }
  ADD_FAILURE() << "no LV2 plug-in " << uri;
  return nullptr;
}

std::unique_ptr<CFormatPlugin> LoadLadspa(uint32_t channels) {
  auto module = OpenModule("../ladspa/bandreject_ladspa.so");
  if (!module) return nullptr;
  auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(module->Symbol("ladspa_descriptor"));
  if (entry == nullptr) return nullptr;
  const char* label = channels == 1 ? "bandreject_mono" : "bandreject_stereo";
  for (unsigned long i = 0; const LADSPA_Descriptor* d = entry(i); ++i) {
    // LADSPA plug-ins have no URI; the label identifies them within the module.
    if (std::strcmp(d->Label, label) == 0) {
      return std::make_unique<CLadspaPlugin>(std::move(module), d);
    }
  }
  ADD_FAILURE() << "no LADSPA plug-in " << label;
  return nullptr;
}

}  // namespace

std::unique_ptr<CFormatPlugin> LoadFormatPlugin(PluginFormat format, uint32_t channels) {
  auto plugin = format == PluginFormat::kLv2 ? LoadLv2(channels) : LoadLadspa(channels);
  // Added to any message from the loader, and the only one when the entry symbol is missing. It
  // doesn't stop the test, so callers must check for null.
  if (!plugin) ADD_FAILURE() << "cannot load the " << FormatName(format) << " plug-in";
  return plugin;
}

// The names also become test name suffixes, where GoogleTest allows only letters, digits and
// underscores.
const char* FormatName(PluginFormat format) {
  return format == PluginFormat::kLv2 ? "LV2" : "LADSPA";
}
