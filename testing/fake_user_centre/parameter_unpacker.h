// The user centre's side of the parameter packing: Base64, DES-CBC with the
// key as IV, PKCS#7; then the pairs and their signature. Written apart from
// the application's packer so that the two check each other.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace kelvo::testing {

struct UnpackedParameters {
  QString text;                              // the parameter string
  QList<QPair<QString, QString>> pairs;      // in their order, "sig" included
  std::optional<QString> value(const QString& key) const;
};

// Nullopt when `parad` is not Base64 of whole DES blocks with valid padding.
std::optional<UnpackedParameters> unpackParameters(const QString& parad, const QByteArray& desKey);
// True when "sig" is the MD5 of the sorted "key=" + decoded value texts of
// the other non-empty pairs followed by `salt`.
bool signatureMatches(const UnpackedParameters& parameters, const QString& salt);

}  // namespace kelvo::testing
