// Writes the bundle's bandreject.ttl at build time: the template with each plug-in's ports,
// made from the port table that the plug-ins themselves use, in place of its placeholders.
//   make_lv2_ttl TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "formats/common/Ports.h"

namespace {

// A decimal that Turtle reads as a number of type decimal (it has a point), exact for the
// table's floats.
std::string Decimal(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  std::string result = text;
  if (result.find_first_of(".e") == std::string::npos) result += ".0";
  return result;
}

const char* Unit(const char* unit) { return std::string(unit) == "Hz" ? "units:hz" : "units:coef"; }

void WriteControl(std::ostream& out, uint32_t index, const ports::ControlPort& control) {
  out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
      << "\t\tlv2:index " << index << " ;\n"
      << "\t\tlv2:symbol \"" << control.symbol << "\" ;\n"
      << "\t\tlv2:name \"" << control.name << "\" ;\n"
      << "\t\tlv2:default " << Decimal(control.defaultValue) << " ;\n"
      << "\t\tlv2:minimum " << Decimal(control.minimum) << " ;\n"
      << "\t\tlv2:maximum " << Decimal(control.maximum) << " ;\n"
      << "\t\tunits:unit " << Unit(control.unit);
  if (control.logarithmic) out << " ;\n\t\tlv2:portProperty pprop:logarithmic";
  out << "\n";
}

void WriteAudio(std::ostream& out, uint32_t index, const ports::AudioPort& port, bool input) {
  out << "\t\ta " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " , lv2:AudioPort ;\n"
      << "\t\tlv2:index " << index << " ;\n"
      << "\t\tlv2:symbol \"" << port.symbol << "\" ;\n"
      << "\t\tlv2:name \"" << port.name << "\"\n";
}

// The lv2:port statement of a plug-in with these audio ports (inputs, then outputs).
template <std::size_t kCount>
std::string Ports(const ports::AudioPort (&audio)[kCount]) {
  std::ostringstream out;
  out << "lv2:port [\n";
  uint32_t index = 0;
  for (const ports::ControlPort& control : ports::kControls) {
    if (index > 0) out << "\t] , [\n";
    WriteControl(out, index++, control);
  }
  for (std::size_t i = 0; i < kCount; ++i) {
    out << "\t] , [\n";
    WriteAudio(out, index++, audio[i], i < kCount / 2);
  }
  out << "\t]";
  return out.str();
}

void Replace(std::string& text, const std::string& placeholder, const std::string& by) {
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), by);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_lv2_ttl TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::ostringstream text;
  // The template's own opening comment is about the template; the output says where it came
  // from instead.
  std::string line;
  bool opening = true;
  while (std::getline(in, line)) {
    if (opening && line.rfind('#', 0) == 0) continue;
    opening = false;
    text << line << '\n';
  }
  if (in.bad() || opening) {
    std::cerr << "make_lv2_ttl: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string ttl =
      "# Made by the build from bandreject.ttl.in and formats/common/Ports.h.\n" + text.str();
  Replace(ttl, "@PORTS_MONO@", Ports(ports::kMonoAudio));
  Replace(ttl, "@PORTS_STEREO@", Ports(ports::kStereoAudio));

  std::ofstream out(argv[2], std::ios::binary);
  out << ttl;
  out.close();
  if (!out) {
    std::cerr << "make_lv2_ttl: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
