/*
 * Plays a camera's live stream through a cloud session: start the service, create the session, ask
 * for token verification, fetch the play URL, create the player and prepare it, with initStage
 * marking the progress. startAttempt and releasePlayer are the two halves; initialise, pause,
 * resume and dispose are built from them. They overlap in time, so the completers _creation,
 * _prepared and _disposing tell one what the other is doing. Events from player and session are
 * turned into new values, and errors of both meet in handleError.
 */
#include "player_client/controllers/zevo_orvista_live_video_controller.h"

#include "player_client/controllers/overloaded.h"
#include "core/log/log.h"
#include "core/services/futures.h"
#include "toolkit_qt/platform_exception.h"

#include <QCoreApplication>
#include <QPointer>

namespace kelvo::player_client {

namespace {

const QString tag = QStringLiteral("OrvistaVideoController");

// False both for a step that never began and for one that has ended, so callers can wait on the
// completer without testing it first.
bool isPending(const std::optional<Completer>& completer) { return completer && !completer->isCompleted(); }

QString idText(const std::optional<int64_t>& id) { return id ? QString::number(*id) : QStringLiteral("null"); }

QString code(const std::optional<int64_t>& value) { return value ? QString::number(*value) : QStringLiteral("null"); }

}  // namespace

ZevoOrvistaLiveVideoController::ZevoOrvistaLiveVideoController(ZevoOrvistaLiveDataSource source,
                                                               ZevoPlayerPlatform& platform, ZevoSdk& sdk)
    : ZevoValueController<OrvistaLiveValue>(OrvistaLiveValue()), _source(std::move(source)), _platform(platform),
      _sdk(sdk) {}

QFuture<void> ZevoOrvistaLiveVideoController::initialize() { return runInitialize(); }

Co<void> ZevoOrvistaLiveVideoController::runInitialize() {
  // Keeps the controller alive while the coroutine is suspended; the other coroutines here do the
  // same.
  const auto keep = shared_from_this();
  logI(tag, QStringLiteral("initialize"));
  baseInitialize();
  if (disposed()) {
    logW(tag, QStringLiteral("player already disposed"));
    co_return;
  }
  co_await startAttempt();
}

QFuture<void> ZevoOrvistaLiveVideoController::pauseRender(bool paused) {
  if (disposed()) return QtFuture::makeReadyFuture();
  logI(tag, QStringLiteral("pauseRender ") + (paused ? QStringLiteral("true") : QStringLiteral("false")));
  // The wish is stored before it is applied, since applyRenderPause reads it from the value. While
  // a player is still being prepared, performOnPrepared applies it once more.
  setValue(value().copyWith({.isRenderPaused = paused}));
  // Detached, so the returned future is ready at once and does not tell when the player has really
  // stopped or started.
  detach(applyRenderPause());
  return QtFuture::makeReadyFuture();
}

QFuture<void> ZevoOrvistaLiveVideoController::dispose() {
  logI(tag, QStringLiteral("dispose"));
  // The release goes on in the background; the coroutine's own reference keeps the controller
  // alive until it ends.
  detach(runDispose());
  return QtFuture::makeReadyFuture();
}

Co<void> ZevoOrvistaLiveVideoController::runDispose() {
  const auto keep = shared_from_this();
  try {
    // The release comes first because it still needs the controller's state. A failure is only
    // logged, so that the value is reset and baseDispose runs in either case.
    co_await releasePlayer();
  } catch (const std::exception& error) {
    logW(tag, QStringLiteral("_disposePlayInternal throws ") + QString::fromUtf8(error.what()));
  } catch (...) {
    logW(tag, QStringLiteral("_disposePlayInternal throws"));
  }
  setValue(OrvistaLiveValue());
  baseDispose();
  logI(tag, QStringLiteral("disposed"));
}

Co<void> ZevoOrvistaLiveVideoController::startAttempt() {
  const auto keep = shared_from_this();
  logI(tag, QStringLiteral("_initializePlayInternal"));
  // A quick pause and resume lands here: the old player must be gone before a new one is made, or
  // the release would clear the new texture id.
  if (isPending(_disposing)) {
    logW(tag, QStringLiteral("_initializePlayInternal while disposing"));
    try {
      co_await _disposing->future();
    } catch (...) {
    }
  }
  // Stages 5 and 6 count as playing, so a player that already runs is kept.
  if (value().isPlaying()) {
    logW(tag, QStringLiteral("_initializePlayInternal duplicate avoid, already initialized"));
    co_return;
  }
  // The attempt that is under way goes on; this call returns without waiting for it.
  if (isPending(_creation)) {
    logW(tag, QStringLiteral("_initializePlayInternal duplicate avoid, already creating"));
    co_return;
  }
  // Until this is set releasePlayer returns at once, as there has been nothing to release.
  _attempted = true;
  _creation = Completer();
  // releasePlayer waits on this completer, so the exits below up to the created player complete
  // it; one that forgot would block later releases.
  const Completer creation = *_creation;
  // The empty text replaces the error of an earlier attempt, which an absent one would keep.
  setValue(value().copyWith({.errorDescription = QString(), .initStage = 1}));

  try {
    co_await _sdk.startServiceIfNotStarted();
  } catch (...) {
    creation.complete();
    logE(tag, QStringLiteral("startService failed ") + errorText(std::current_exception()));
    if (!disposed()) setValue(OrvistaLiveValue::errorValue(QStringLiteral("服务初始化失败")));
    co_return;
  }
  // Catches a second attempt made while the first has its player but no "prepared" yet: that one
  // is at stage 4 with its creation completed, so both checks above let the call through.
  if (isPending(_prepared)) {
    logW(tag, QStringLiteral("_initializePlayInternal duplicate avoid, already initializing"));
    creation.complete();
    co_return;
  }

  setValue(value().copyWith({.initStage = 2}));
  std::optional<LiveSession> session;
  try {
    session = co_await _sdk.createLiveSession(_source.productId, _source.sn, _source.userId,
                                              _source.deviceChannelNumber, _source.streamType);
  } catch (...) {
    logE(tag, QStringLiteral("createSession failed ") + errorText(std::current_exception()));
    setValue(OrvistaLiveValue::errorValue(QStringLiteral("创建连接失败")));
    creation.complete();
    co_return;
  }
  // Stored before anything else can fail, so that a release finds the session even if no player
  // follows.
  _session = session;
  _sessionSubscription = session->listenEvent([this](const OrvistaSessionEvent& event) { handleSessionEvent(event); },
                                              [this](std::exception_ptr error) {
                                                if (!disposed()) handleError(error);
                                              });

  setValue(value().copyWith({.initStage = 3}));
  // The completer must exist before the verification starts, as handleSessionEvent finishes it
  // with the result. The steps below go on without waiting for that result.
  _token = Completer();
  session->verifyOrvistaToken();
  setValue(value().copyWith({.initStage = 4}));

  // Both entries are written into the stored source, overwriting the same keys on a later attempt,
  // so repeated attempts do not pile up options.
  _source.options[toolkit::EncodableValue("inputStream")] = toolkit::EncodableValue(true);
  _source.options[toolkit::EncodableValue("playMode")] = toolkit::EncodableValue(int32_t{6});
  int64_t textureId = 0;
  try {
    // A missing play URL is passed on as an empty string, and so is the channel id when the SDK
    // has no settings.
    const std::optional<QString> playUrl = co_await session->getPlayUrl();
    const QString channelId = _sdk.settings() ? _sdk.settings()->appId : QString();
    textureId = co_await _platform.createUrlPlayer(playUrl.value_or(QString()), channelId,
                                                   QStringLiteral("kelvo_app"), VideoType::live, _source.options);
  } catch (...) {
    logE(tag, QStringLiteral("createPlayer failed ") + errorText(std::current_exception()));
    setValue(OrvistaLiveValue::errorValue(QStringLiteral("创建播放器失败")));
    creation.complete();
    co_return;
  }

  _textureId = textureId;
  session->bindTextureId(textureId);
  logI(tag, QStringLiteral("createPlayer success, textureId=") + QString::number(textureId));
  // From here a release no longer waits for this attempt: it may step in while "prepared" is
  // pending and cancel that wait.
  creation.complete();
  _prepared = Completer();
  const Completer prepared = *_prepared;
  // Listening begins before prepareAsync, so an event sent right after that call finds its
  // handler.
  _playerSubscription = _platform.playerEventsFor(textureId)
                            .listen([this](const ZevoPlayerEvent& event) { handlePlayerEvent(event); },
                                    [this](std::exception_ptr error) {
                                      if (!disposed()) handleError(error);
                                    });
  _platform.prepareAsync(textureId);
  try {
    // Only a cancelled wait is swallowed. A player or session error that handleError put into
    // _prepared passes on to whoever awaits this attempt.
    co_await prepared.future();
  } catch (const FutureCanceled&) {
    // The player was released before it was prepared: the attempt is over.
  }
}

void ZevoOrvistaLiveVideoController::handlePlayerEvent(const ZevoPlayerEvent& event) {
  if (disposed()) return;
  std::visit(Overloaded{
                 [this](const ZevoPlayerPrepared&) {
                   // Ends the wait in startAttempt. The stage must be 5 before performOnPrepared
                   // runs, because applyMute does nothing at stage 4 or below.
                   if (_prepared) _prepared->complete();
                   logI(tag, QStringLiteral("event ZevoPlayerPrepared"));
                   setValue(value().copyWith({.initStage = 5, .isBuffering = false}));
                   performOnPrepared();
                 },
                 [this](const ZevoPlayerVideoSizeChanged& e) {
                   logI(tag, QStringLiteral("event ZevoPlayerVideoSizeChanged"));
                   setValue(value().copyWith(
                       {.size = QSizeF(double(e.width.value_or(0)), double(e.height.value_or(0)))}));
                 },
                 [this](const ZevoPlayerError& e) { handleError(std::make_exception_ptr(e)); },
                 [this](const ZevoPlayerInfo& e) {
                   logI(tag, QStringLiteral("event ") + e.toString());
                   // This code leaves the value alone and only calls the session, which may
                   // already have been released.
                   if (e.what == 2017 && _session) {
                     _session->mediaDataCallbackSwitch();
                   } else if (e.what == 2012) {
                     // Stage 6 is still above 4, so the value goes on counting as playing and
                     // initialized.
                     setValue(value().copyWith({.initStage = 6, .isBuffering = false}));
                   }
                 },
                 [this](const ZevoPlayerBufferingEventStart&) {
                   logI(tag, QStringLiteral("event buffer start"));
                   applyMute();
                   setValue(value().copyWith({.bufferingProgress = 0, .isBuffering = true}));
                 },
                 [this](const ZevoPlayerBufferingEventStop&) {
                   logI(tag, QStringLiteral("event buffer stop"));
                   applyMute();
                   setValue(value().copyWith({.bufferingProgress = 100, .isBuffering = false}));
                 },
                 [this](const ZevoPlayerBufferingEventBuffering& e) {
                   logD(tag, QStringLiteral("event buffering ") + code(e.percent));
                   // An event without a percentage shows as 0, yet still marks the value as
                   // buffering.
                   setValue(value().copyWith({.bufferingProgress = int(e.percent.value_or(0)), .isBuffering = true}));
                 },
                 [](const auto&) {},
             },
             event);
}

void ZevoOrvistaLiveVideoController::performOnPrepared() {
  logI(tag, QStringLiteral("_performOnPrepared, textureId=") + idText(_textureId));
  // A pause asked for during preparation takes effect here by releasing the player. Without one
  // this does nothing, since the stage is already 5.
  detach(applyRenderPause());
  applyMute();
  if (!_textureId) return;
  const int64_t id = *_textureId;
  _platform.play(id);
  // The volume is answered later; the guarded pointer turns null if the controller has been
  // destroyed by then.
  QPointer<ZevoOrvistaLiveVideoController> self(this);
  _platform.getVolume(id).then(QCoreApplication::instance(), [self](double volume) {
    if (self) self->setValue(self->value().copyWith({.volume = volume}));
  });
}

void ZevoOrvistaLiveVideoController::applyMute() {
  // Passes false, so the player is unmuted. The conditions make it harmless to call at any stage,
  // also from the buffering events.
  if (value().initStage > 4 && !disposed() && _textureId) _platform.setMute(*_textureId, false);
}

Co<void> ZevoOrvistaLiveVideoController::applyRenderPause() {
  const auto keep = shared_from_this();
  if (disposed()) co_return;
  // Pausing gives up player and session altogether, and resuming builds them anew. From stage 5 a
  // pause leads to stage 0, and the resume then starts an attempt; stage -1 after an early error
  // is retried in the same way.
  if (value().isRenderPaused) {
    co_await releasePlayer();
  } else if (value().initStage < 5) {
    co_await startAttempt();
  }
}

void ZevoOrvistaLiveVideoController::handleSessionEvent(const OrvistaSessionEvent& event) {
  if (disposed()) return;
  if (const auto* token = std::get_if<OrvistaVerifyToken>(&event)) {
    logI(tag, QStringLiteral("event OrvistaVerifyToken"));
    // A result of 0 means verified; another number fails the token completer and is logged, but
    // leaves the value as it is.
    if (token->result == 0) {
      if (_token) _token->complete();
      logI(tag, QStringLiteral("event token verified"));
    } else {
      if (_token) _token->completeError(std::make_exception_ptr(std::runtime_error(token->toString().toStdString())));
      logE(tag, QStringLiteral("event token verify failed, ") + code(token->result));
    }
  } else if (const auto* sessionError = std::get_if<OrvistaSessionError>(&event)) {
    handleError(std::make_exception_ptr(*sessionError));
  }
}

void ZevoOrvistaLiveVideoController::handleError(std::exception_ptr error) {
  QString text;
  try {
    // Rethrown to learn the type. Platform, player and session errors show their code, anything
    // else gets a general text.
    std::rethrow_exception(error);
  } catch (const toolkit::app::PlatformException& platformError) {
    text = QStringLiteral("PLAT-") + platformError.code();
  } catch (const ZevoPlayerError& playerError) {
    text = QStringLiteral("资源播放失败，错误码：") + code(playerError.whatCode);
  } catch (const OrvistaSessionError& sessionError) {
    text = QStringLiteral("连接失败，错误码：") + code(sessionError.code);
  } catch (...) {
    text = QStringLiteral("未知错误");
  }
  // The fresh value drops to stage 0, so isPlaying turns false and a later attempt is not refused
  // as a duplicate.
  setValue(OrvistaLiveValue::errorValue(text));
  if (isPending(_prepared)) {
    // Only an error before "prepared" gets stage -1; a later one stays at 0. The value is set
    // before the waiting attempt is failed, so whoever wakes up finds the text in place.
    setValue(value().copyWith({.initStage = -1}));
    _prepared->completeError(error);
  }
  logE(tag, QStringLiteral("orvista player error ") + text);
}

bool ZevoOrvistaLiveVideoController::holdsPlayer() const {
  // One of the four is enough: when createUrlPlayer fails, for example, a session is held without
  // a texture id.
  return _textureId || _playerSubscription || _session || _sessionSubscription;
}

Co<void> ZevoOrvistaLiveVideoController::releasePlayer() {
  const auto keep = shared_from_this();
  logI(tag, QStringLiteral("_disposePlayInternal, textureId=") + idText(_textureId));
  if (!_attempted) co_return;
  // An attempt in the middle of creating is allowed to finish, so that what it makes is stored in
  // the members and can be released below.
  if (isPending(_creation)) {
    try {
      co_await _creation->future();
    } catch (...) {
    }
  }
  // A second release waits for the first and then returns, so the player is not stopped twice but
  // the caller still resumes after the work is done.
  if (isPending(_disposing)) {
    try {
      co_await _disposing->future();
    } catch (...) {
    }
    co_return;
  }
  // Whatever the stage, a player or session that is still held is released:
  // an error after "prepared" leaves stage 0 with the player still there.
  if (!holdsPlayer()) co_return;
  _disposing = Completer();
  const Completer disposing = *_disposing;
  logI(tag, QStringLiteral("_performDisposePlayer, textureId=") + idText(_textureId));
  // The subscriptions go before the player and session they listen to.
  _playerSubscription.reset();
  _sessionSubscription.reset();
  // An attempt still waiting for "prepared" ends instead of blocking every later one.
  if (_prepared) _prepared->cancel();
  if (_textureId) {
    const int64_t id = *_textureId;
    // A failure is caught here so that the session below is still released and _disposing is still
    // completed.
    try {
      co_await _platform.stop(id);
      co_await _platform.disposePlayer(id);
    } catch (...) {
      logW(tag, QStringLiteral("dispose player failed ") + errorText(std::current_exception()));
    }
  }
  if (_session) {
    // The member is emptied before the await, so that an event or call arriving meanwhile does not
    // use a session that is being closed.
    const LiveSession session = *_session;
    _session.reset();
    try {
      co_await session.dispose();
    } catch (...) {
      logW(tag, QStringLiteral("dispose session failed"));
    }
  }
  // A copy and not a fresh value: isRenderPaused must survive, and so must an error text set
  // earlier.
  setValue(value().copyWith({.initStage = 0, .isBuffering = false}));
  _textureId.reset();
  // Completed last, when texture id, session and subscriptions are cleared, because a waiting
  // startAttempt goes on from here to make a new player.
  disposing.complete();
}

}  // namespace kelvo::player_client
