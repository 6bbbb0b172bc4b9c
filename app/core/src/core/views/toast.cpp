/*
 * Holds the one Toast, made on first use, that emits shown.
 */
#include "core/views/toast.h"

namespace kelvo {

Toast& Toast::instance() {
  static Toast toast;
  return toast;
}

}  // namespace kelvo
