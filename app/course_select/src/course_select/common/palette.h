// The colours of the teacher home, named by what they mark.
#pragma once

#include <QColor>

namespace kelvo::course_select::palette {

inline const QColor blue{0x16, 0x77, 0xFF};
inline const QColor lightBlue{0xE8, 0xF1, 0xFF};
inline const QColor hoverGrey{0xF0, 0xF3, 0xF8};  // light blue-grey under the pointer
inline const QColor orange{0xFF, 0x8A, 0x00};
inline const QColor lightOrange{0xFF, 0xF3, 0xE5};
inline const QColor grey{0x99, 0x99, 0x99};
inline const QColor lightGrey{0xC0, 0xC4, 0xCC};
inline const QColor paleGrey{0xF2, 0xF3, 0xF5};
inline const QColor nearBlack{0x33, 0x33, 0x33};
inline const QColor purple{0x8E, 0x5C, 0xE8};
inline const QColor lightPurple{0xF3, 0xED, 0xFD};
inline const QColor green{0x2B, 0xA4, 0x71};
inline const QColor lightGreen{0xE9, 0xF8, 0xF0};
inline const QColor lightRed{0xFF, 0xEC, 0xEC};
inline const QColor sideBar{0x1F, 0x26, 0x33};
inline const QColor pageBackground{0xF5, 0xF7, 0xFA};

}  // namespace kelvo::course_select::palette
