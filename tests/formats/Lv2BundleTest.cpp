// The LV2 bundle as a host reads it through lilv: its ports against the table the plug-ins
// use, who makes the plug-ins, their factory presets, and the units and class that come from
// the system's LV2 vocabularies. Finds the
// bundle, and those vocabularies, through LV2_PATH.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/common/Ports.h"

namespace {

const char* const kPlugins[] = {"urn:bandreject:lv2:mono", "urn:bandreject:lv2:stereo"};

// A URID map of its own: lilv needs one to read a preset's port values as atoms.
class CUridMap {
 public:
  CUridMap() : map_{this, &CUridMap::MapUri} {}
  LV2_URID_Map* Get() { return &map_; }

 private:
  static LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri) {
    auto& ids = static_cast<CUridMap*>(handle)->ids_;
    return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
  }

  std::map<std::string, LV2_URID> ids_;
  LV2_URID_Map map_;
};

using Node = std::unique_ptr<LilvNode, decltype(&lilv_node_free)>;

class Lv2Bundle : public ::testing::Test {
 protected:
  void SetUp() override { lilv_world_load_all(world_); }
  void TearDown() override { lilv_world_free(world_); }

  Node Uri(const char* uri) const { return Node(lilv_new_uri(world_, uri), lilv_node_free); }

  const LilvPlugin* Plugin(const char* uri) const {
    const Node node = Uri(uri);
    return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node.get());
  }

  // The text of the one object of subject/predicate, or "" when there is none.
  std::string Text(const LilvNode* subject, const char* predicate) const {
    const Node p = Uri(predicate);
    const Node value(lilv_world_get(world_, subject, p.get(), nullptr), lilv_node_free);
    return value ? lilv_node_as_string(value.get()) : "";
  }

  LilvWorld* world_ = lilv_world_new();
  CUridMap urids_;
};

TEST_F(Lv2Bundle, NamesItsMakerAndLicense) {
  for (const char* uri : kPlugins) {
    const LilvPlugin* plugin = Plugin(uri);
    ASSERT_NE(plugin, nullptr) << uri;
    const Node author(lilv_plugin_get_author_name(plugin), lilv_node_free);
    ASSERT_TRUE(author) << uri;
    EXPECT_STREQ(lilv_node_as_string(author.get()), "The bandreject project");
    const Node project(lilv_plugin_get_project(plugin), lilv_node_free);
    ASSERT_TRUE(project) << uri;
    EXPECT_EQ(Text(project.get(), "http://usefulinc.com/ns/doap#license"),
              "http://opensource.org/licenses/MIT");
    EXPECT_FALSE(Text(lilv_plugin_get_uri(plugin), LILV_NS_RDFS "comment").empty());
  }
}

// The bundle's data is written from the port table at build time: read back as a host reads
// it, every port is the table's, and the controls' names and ranges those of the parameters
// the settings window shows.
TEST_F(Lv2Bundle, DeclaresThePortsOfThePortTable) {
  const Node integer = Uri(LV2_CORE__integer);
  const Node logarithmic = Uri("http://lv2plug.in/ns/ext/port-props#logarithmic");
  const Node unitPredicate = Uri(LV2_UNITS__unit);
  const Node input = Uri(LV2_CORE__InputPort);
  const Node audio = Uri(LV2_CORE__AudioPort);
  const Node control = Uri(LV2_CORE__ControlPort);
  struct PluginCase {
    const char* uri;
    uint32_t channels;
    const ports::AudioPort* audio;
  };
  for (const PluginCase& c : {PluginCase{kPlugins[0], 1, ports::kMonoAudio},
                              PluginCase{kPlugins[1], 2, ports::kStereoAudio}}) {
    const LilvPlugin* plugin = Plugin(c.uri);
    ASSERT_NE(plugin, nullptr) << c.uri;
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), ports::PortCount(c.channels)) << c.uri;
    for (uint32_t i = 0; i < ports::kControlCount; ++i) {
      const ports::ControlPort& expected = ports::kControls[i];
      const parameters::Parameter& parameter = parameters::kParameters[i];
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
      EXPECT_TRUE(lilv_port_is_a(plugin, port, control.get()) &&
                  lilv_port_is_a(plugin, port, input.get()))
          << c.uri << " " << i;
      EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), expected.symbol);
      const Node name(lilv_port_get_name(plugin, port), lilv_node_free);
      EXPECT_STREQ(lilv_node_as_string(name.get()), parameter.name);
      LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
      lilv_port_get_range(plugin, port, &def, &min, &max);
      ASSERT_TRUE(def && min && max) << c.uri << " " << expected.symbol;
      EXPECT_EQ(lilv_node_as_float(min), static_cast<float>(parameter.minimum)) << expected.symbol;
      EXPECT_EQ(lilv_node_as_float(max), static_cast<float>(parameter.maximum)) << expected.symbol;
      EXPECT_EQ(lilv_node_as_float(def), expected.defaultValue) << expected.symbol;
      lilv_node_free(def);
      lilv_node_free(min);
      lilv_node_free(max);
      // The filter takes fractions of a hertz from its ports.
      EXPECT_FALSE(lilv_port_has_property(plugin, port, integer.get())) << expected.symbol;
      EXPECT_EQ(lilv_port_has_property(plugin, port, logarithmic.get()), expected.logarithmic)
          << expected.symbol;
      LilvNodes* units = lilv_port_get_value(plugin, port, unitPredicate.get());
      ASSERT_EQ(lilv_nodes_size(units), 1u) << expected.symbol;
      EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get_first(units)),
                   std::string(parameter.unit) == "Hz" ? LV2_UNITS__hz : LV2_UNITS__coef)
          << expected.symbol;
      lilv_nodes_free(units);
    }
    for (uint32_t a = 0; a < 2 * c.channels; ++a) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, ports::kControlCount + a);
      EXPECT_TRUE(lilv_port_is_a(plugin, port, audio.get())) << c.uri << " " << a;
      EXPECT_EQ(lilv_port_is_a(plugin, port, input.get()), a < c.channels) << c.uri << " " << a;
      EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), c.audio[a].symbol);
      const Node name(lilv_port_get_name(plugin, port), lilv_node_free);
      EXPECT_STREQ(lilv_node_as_string(name.get()), c.audio[a].name);
    }
  }
}

struct PresetCase {
  const char* label;
  float center, width, dry;
};

const PresetCase kPresets[] = {
    {"Mains hum 50 Hz", 50, 4, 1},
    {"Mains hum 60 Hz", 60, 5, 1},
    {"Test tone 1 kHz", 1000, 50, 1},
    {"Monitor whistle 15.7 kHz", 15700, 300, 1},
};

struct PortValues {
  LV2_URID floatType;
  std::map<std::string, float> values;
  int notFloat = 0;
};

void StorePortValue(const char* symbol, void* user, const void* value, uint32_t size,
                    uint32_t type) {
  auto& ports = *static_cast<PortValues*>(user);
  if (type != ports.floatType || size != sizeof(float)) {
    ++ports.notFloat;
    return;
  }
  ports.values[symbol] = *static_cast<const float*>(value);
}

// Each plug-in lists every factory preset, and each loads as a host loads it, with its values
// for all three controls and no other port.
TEST_F(Lv2Bundle, LoadsEachFactoryPreset) {
  const Node presetClass = Uri(LV2_PRESETS__Preset);
  for (const char* uri : kPlugins) {
    const LilvPlugin* plugin = Plugin(uri);
    ASSERT_NE(plugin, nullptr) << uri;
    LilvNodes* related = lilv_plugin_get_related(plugin, presetClass.get());
    std::set<std::string> seen;
    LILV_FOREACH(nodes, i, related) {
      const LilvNode* preset = lilv_nodes_get(related, i);
      ASSERT_GE(lilv_world_load_resource(world_, preset), 0) << lilv_node_as_uri(preset);
      LilvState* state = lilv_state_new_from_world(world_, urids_.Get(), preset);
      ASSERT_NE(state, nullptr) << lilv_node_as_uri(preset);
      const std::string label = lilv_state_get_label(state) ? lilv_state_get_label(state) : "";
      PortValues ports{urids_.Get()->map(urids_.Get()->handle, LV2_ATOM__Float), {}};
      lilv_state_emit_port_values(state, StorePortValue, &ports);
      lilv_state_free(state);
      const PresetCase* expected = nullptr;
      for (const auto& c : kPresets) {
        if (label == c.label) expected = &c;
      }
      ASSERT_NE(expected, nullptr) << "unexpected preset " << label;
      seen.insert(label);
      EXPECT_EQ(ports.notFloat, 0) << label;
      const std::map<std::string, float> want = {
          {"center", expected->center}, {"width", expected->width}, {"dry", expected->dry}};
      EXPECT_EQ(ports.values, want) << uri << ": " << label;
    }
    lilv_nodes_free(related);
    EXPECT_EQ(seen.size(), std::size(kPresets)) << uri;
  }
}

// The frequency controls show in hertz and the plug-ins as filters: both come from the units
// and core vocabularies in the system's LV2 folder, so they go missing when LV2_PATH leaves it
// out.
TEST_F(Lv2Bundle, ShowsUnitsAndClassFromTheSystemVocabularies) {
  const Node unitPredicate = Uri(LV2_UNITS__unit);
  for (const char* uri : kPlugins) {
    const LilvPlugin* plugin = Plugin(uri);
    ASSERT_NE(plugin, nullptr) << uri;
    EXPECT_STREQ(lilv_node_as_string(lilv_plugin_class_get_label(lilv_plugin_get_class(plugin))),
                 "Filter Plugin");
    for (const char* symbol : {"center", "width"}) {
      const Node symbolNode(lilv_new_string(world_, symbol), lilv_node_free);
      const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbolNode.get());
      ASSERT_NE(port, nullptr) << symbol;
      LilvNodes* units = lilv_port_get_value(plugin, port, unitPredicate.get());
      ASSERT_EQ(lilv_nodes_size(units), 1u) << symbol;
      EXPECT_EQ(Text(lilv_nodes_get_first(units), LV2_UNITS__symbol), "Hz") << uri << " " << symbol;
      lilv_nodes_free(units);
    }
  }
}

}  // namespace
