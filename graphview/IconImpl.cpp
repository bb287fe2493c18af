/*
 * Gives an icon without a platform back end its behaviour: each load reports failure and drawing
 * leaves the tools untouched, so a derived class overrides just what it supports.
 */
#include "graphview/IconImpl.h"

namespace qk {

bool IconImpl::loadResource(std::int32_t, std::int32_t) { return false; }
bool IconImpl::loadResource(std::int32_t) { return false; }
bool IconImpl::loadResourceName(const std::wstring&, std::int32_t) { return false; }
bool IconImpl::loadResourceName(const std::wstring&) { return false; }
bool IconImpl::loadIconFile(const std::wstring&, std::int32_t) { return false; }
bool IconImpl::extractAssociatedIcon(const std::wstring&, std::int32_t) { return false; }
void IconImpl::draw(Point, Size, DrawingTools&) {}

}  // namespace qk
