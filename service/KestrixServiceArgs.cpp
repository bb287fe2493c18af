/*
 * Declares the options the service program accepts and gives them to the base class's parser. The
 * constructor registers the whole table before it calls parse, so that matching knows each name;
 * usageText puts a fixed title and synopsis in front of the help text the base class supplies.
 */
#include "service/KestrixServiceArgs.h"

#include <array>

namespace {

using ParamDef = ArgsParser::ParamDef;

// The definitions, in the order they are handed to the parser.
const std::array<ParamDef, 13>& definitions() {
  // Built on the first call and kept for the life of the process. An added option needs the size
  // raised here and in the return type.
  static const std::array<ParamDef, 13> defs{{
      {L"Install", L"Install the service as part of the Kestrix installation process"},
      {L"Uninstall", L"Uninstall the service as part of the Kestrix uninstallation process"},
      {L"i", L"Install the service"},
      {L"u", L"Uninstall the service"},
      {L"x", L"Install the service if it is not currently installed, uninstall otherwise"},
      {L"r", L"Start the service if possible"},
      {L"s", L"Stop the service"},
      {L"g", L"Grant start, stop, delete, and read access to the Guest"},
      {L"e", L"Enable the service"},
      {L"d", L"Disable the service"},
      {L"q", L"Display the current service configuration"},
      {L"descr", L"Updates the service description", ParamDef::OneValue, true},
      {L"?", L"Show this help"},
  }};
  return defs;
}

}  // namespace

KestrixServiceArgs::KestrixServiceArgs(int argc, const wchar_t* const* argv) : ArgsParser(argc, argv, L"-", L"=") {
  for (const ParamDef& def : definitions()) registerParam(def);
  parse();
}

std::wstring KestrixServiceArgs::usageText() const {
  return L"Brelvox Kestrix Service\n(QkQelService)\n\n"
         L"Usage: KestrixService [-i | -u | -r | -s | -g | -e | -d] [-q] [-?]\n" +
         getHelpText() + L"\n";
}
