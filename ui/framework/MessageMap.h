// Message maps: tables that route a window's messages to member functions of its window
// object. A class that handles messages lists its entries in a static table and returns it,
// with its base's map as the next one to search, from its message-map accessor.
#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/windows/WindowSystem.h"

class CWnd;

struct WindowMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct MessageMapEntry {
  UINT message;
  UINT notifyCode;  // WM_COMMAND only: the control's notification code
  int controlId;    // WM_COMMAND only: the control's id
  // Calls the handler; true when it handled the message, with its result.
  bool (*invoke)(CWnd& window, const WindowMessage& message, LRESULT& result);
};

struct MessageMap {
  const MessageMap* base;
  const MessageMapEntry* entries;
  std::size_t count;
};

namespace message_map_detail {

template <typename Handler>
struct HandlerClass;
template <typename Class, typename Result>
struct HandlerClass<Result (Class::*)(const WindowMessage&, LRESULT&)> {
  using Type = Class;
};

template <auto Handler>
bool Invoke(CWnd& window, const WindowMessage& message, LRESULT& result) {
  using Class = typename HandlerClass<decltype(Handler)>::Type;
  return (static_cast<Class&>(window).*Handler)(message, result);
}

}  // namespace message_map_detail

// Handlers are members bool (const WindowMessage&, LRESULT& result): true when handled;
// false passes the message on to the window's default handling.
template <auto Handler>
constexpr MessageMapEntry OnMessage(UINT message) {
  return {message, 0, 0, &message_map_detail::Invoke<Handler>};
}

// A WM_COMMAND notification with the given code from the control with the given id.
template <auto Handler>
constexpr MessageMapEntry OnCommand(UINT notifyCode, int controlId) {
  return {WM_COMMAND, notifyCode, controlId, &message_map_detail::Invoke<Handler>};
}

// Searches the map and its bases for the message's entry and calls it; false when there is
// none or its handler passed the message on.
bool DispatchMessageMap(const MessageMap* map, CWnd& window, const WindowMessage& message,
                        LRESULT& result);
