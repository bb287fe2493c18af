#pragma once
// The fixed English sentence of each error code of the pfz::low library.
namespace pfz {
namespace low {

// Codes the library raises for its own conditions.
constexpr int errClosedObject = -998;  // an operation on a wrapper whose handle is closed
constexpr int errUnsupported = -999;   // an operation the wrapper does not offer

// The sentence of a code ("Unknown error." for a code outside the table); a static text,
// never null.
const char* errorText(int code);

}  // namespace low
}  // namespace pfz
