#pragma once

#include <utility>

namespace ui::detail {

// The data a message carries in place of an lParam that points at it (WindowRef::SendWith,
// Window::OnPayloadMessage): owned by the call, handed to the handler by type.
class Payload {
 public:
  virtual ~Payload() = default;
};

template <typename T>
class TypedPayload : public Payload {
 public:
  explicit TypedPayload(T value) : value(std::move(value)) {}
  T value;
};

}  // namespace ui::detail
