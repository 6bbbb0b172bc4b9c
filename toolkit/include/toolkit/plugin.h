// Base of every plug-in object; the registrar owns plug-ins and destroys them
// before the messenger, the textures and the task runner go away.
#pragma once

#include "toolkit/export.h"

namespace toolkit {

class TOOLKIT_EXPORT Plugin {
 public:
  virtual ~Plugin() = default;
};

}  // namespace toolkit
