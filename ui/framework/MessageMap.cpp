/*
 * Searches from the given map towards its bases; the first matching entry decides, so a handler
 * returning false still hides base entries.
 */
#include "ui/framework/MessageMap.h"

namespace {

bool Matches(const MessageMapEntry& entry, const WindowMessage& message) {
  if (entry.message != message.message) return false;
  if (message.message != WM_COMMAND) return true;
  // Both ids are cut to 16 bits, so an entry for -1 matches 0xFFFF in wParam.
  return HIWORD(message.wParam) == entry.notifyCode &&
         static_cast<int16_t>(LOWORD(message.wParam)) == static_cast<int16_t>(entry.controlId);
}

}  // namespace

bool DispatchMessageMap(const MessageMap* map, CWnd& window, const WindowMessage& message,
                        LRESULT& result) {
  for (; map != nullptr; map = map->base)
    for (std::size_t i = 0; i < map->count; ++i)
      if (Matches(map->entries[i], message)) return map->entries[i].invoke(window, message, result);
  return false;
}
