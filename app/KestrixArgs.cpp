/*
 * Turns the program's command line into five registered flags and builds the usage text around the
 * parser's own help lines.
 */
#include "app/KestrixArgs.h"

#include <array>

namespace {

using ParamDef = ArgsParser::ParamDef;

// The definitions, in the order they are handed to the parser.
const std::array<ParamDef, 5>& definitions() {
  // Built once, on the first call, and handed out by reference, so later parsers share the same
  // table.
  static const std::array<ParamDef, 5> defs{{
      {L"rescan", L"Rescan all disks", ParamDef::NoValue, false},
      {L"credits", L"Accepted; the About dialog always shows the credits", ParamDef::NoValue, false},
      {L"verbose", L"Show more messages in the Output window", ParamDef::NoValue, false},
      {L"?", L"Show this help", ParamDef::NoValue, false},
      {L"defaultLayout", L"Default window layout", ParamDef::NoValue, false},
  }};
  return defs;
}

}  // namespace

KestrixArgs::KestrixArgs(int argc, const wchar_t* const* argv) : ArgsParser(argc, argv, L"-", L"=") {
  // Registration comes before parse(), which can only match options it already knows.
  for (const ParamDef& def : definitions()) registerParam(def);
  parse();
}

std::wstring KestrixArgs::usageText(const std::wstring& programName, const ArgsParser& parser) {
  return programName + L" [-rescan] [-defaultLayout] [-credits] [-verbose]\n\n" + programName + L" -?\n\n" +
         parser.getHelpText();
}
