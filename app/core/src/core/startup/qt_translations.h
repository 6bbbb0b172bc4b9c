// Qt's own texts (file dialogs, standard buttons) in the interface's language.
#pragma once

namespace kelvo {

// Loads Qt's Chinese translations into the application once; without them
// (not installed) Qt's texts stay English and one log line says so.
void installQtTranslations();

}  // namespace kelvo
