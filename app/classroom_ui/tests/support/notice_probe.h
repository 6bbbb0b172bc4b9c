// Looks at a window grab for a placed notice: whether the window shows the
// notice exactly as the notice draws itself (its text there, nothing over it,
// no dialog's barrier dimming it).
#pragma once

#include "core/views/overlay_layer.h"

#include <QImage>
#include <gtest/gtest.h>

namespace kelvo::testing {

::testing::AssertionResult noticeShownUncovered(const QImage& windowGrab, QWidget& window, const OverlayLayer& overlay,
                                                OverlayLayer::NoticeId id);

}  // namespace kelvo::testing
