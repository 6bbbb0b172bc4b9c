// The lesson downloader of the application: a remux task of the player plug-in
// through the download channel.
#pragma once

#include "course_select/download/lesson_downloader.h"
#include "player_client/download/downloader.h"

namespace kelvo::course_select {

class PlayerDownloader : public LessonDownloader {
  Q_OBJECT
public:
  explicit PlayerDownloader(QObject* parent = nullptr);

  State state() const override;
  QFuture<bool> start(const QString& path, const QString& url) override;
  QFuture<void> stop() override;

private:
  player_client::Downloader _downloader;
};

}  // namespace kelvo::course_select
