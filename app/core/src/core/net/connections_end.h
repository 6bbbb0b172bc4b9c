// Ends network managers' connections while the application object still
// exists. A manager owned by the application would otherwise keep its
// kept-alive https connections, and the thread that serves them, until after
// the application has gone; closing them then reaches for it and warns
// "QObject::connect(QObject, Unknown): invalid nullptr parameter".
#pragma once

class QNetworkAccessManager;

namespace kelvo {

// `manager`'s connections and thread end in the application object's
// destructor, before it lets go of the application. A manager deleted
// earlier is skipped.
void endConnectionsWithTheApplication(QNetworkAccessManager* manager);

}  // namespace kelvo
