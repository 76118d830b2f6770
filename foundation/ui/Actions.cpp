/*
 * Each builder sets `opens` and moves its factory into the one field of that kind, leaving the
 * other two empty.
 */
#include "foundation/ui/Actions.h"

namespace kelvo {

Opener child(std::function<QWidget*(AppContext&)> make) {
  Opener o;
  o.opens = Opens::Child;
  o.window = std::move(make);
  return o;
}

Opener modal(std::function<QDialog*(AppContext&)> make) {
  Opener o;
  o.opens = Opens::Modal;
  o.dialog = std::move(make);
  return o;
}

Opener command(std::function<void(AppContext&)> run) {
  Opener o;
  o.opens = Opens::Command;
  o.command = std::move(run);
  return o;
}

}  // namespace kelvo
