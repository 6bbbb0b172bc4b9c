/*
 * Loads a page's rows from a JSON asset, all or none, so that a page can be built even when its
 * asset is unusable.
 */
#include "account/me/local_rows.h"

#include "core/log/log.h"

#include <QFile>

namespace kelvo::account {

std::vector<LocalModel> readLocalRows(const QString& asset) {
  std::vector<LocalModel> rows;
  try {
    QFile file(asset);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the asset is missing");
    const QByteArray bytes = file.readAll();
    const Json list = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    if (!list.is_array()) throw JsonTypeError("the asset is not a list");
    for (const Json& element : list) rows.push_back(LocalModel::fromJson(element));
  } catch (const std::exception& error) {
    logW(QStringLiteral("LocalRows"), asset + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    // If the third of five elements fails, two rows are already in the list; they are dropped too.
    rows.clear();
  }
  return rows;
}

}  // namespace kelvo::account
