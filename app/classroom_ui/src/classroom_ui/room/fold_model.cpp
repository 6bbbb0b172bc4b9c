/*
 * Stores the fold flag and signals every set, changed or not.
 */
#include "classroom_ui/room/fold_model.h"

namespace kelvo::classroom_ui {

void FoldModel::setFold(bool fold) {
  _fold = fold;
  Q_EMIT changed();
}

}  // namespace kelvo::classroom_ui
