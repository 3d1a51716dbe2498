// The stand-ins a chat screen stands on: the recorder hears its input for
// as long as the clock runs and completes its file only when stopped, the
// player's position and end follow the clock, the microphone permission can
// wait for the user, the edit menu and pasteboard, the map with its pins,
// region changes and pictures, the location manager's filter and the
// geocoder answered by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/AppHome.h"
#include "platform/services/AudioPlayer.h"
#include "platform/services/AudioRecorder.h"
#include "platform/services/Location.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/SystemSound.h"
#include "platform/ui/MapView.h"
#include "platform/ui/MenuController.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

// Fixture over ScreenTest that adds helpers: a path under the app's temporary directory, reading a
// recorder's CAF file and its samples, and building PCM WAV input.
class ChatServicesTest : public testsupport::ScreenTest {
protected:
    std::string path(const std::string& name) const { return AppHome::tmp() + "/" + name; }

    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Reads n bytes starting at at as one unsigned big-endian number, the byte order of CAF chunk
    // headers; with n of 8 the bytes 00 00 00 00 00 00 01 00 give 256.
    static std::uint64_t bigEndian(const std::string& d, std::size_t at, int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(d[at + i]);
        return v;
    }
    // Samples of a CAF file of the recorder: after "desc", "free" and the
    // data chunk's header and edit count.
    static std::vector<std::int16_t> cafSamples(const std::string& d) {
        // Starts past the 8-byte file header. Each chunk has a 4-byte type and an 8-byte size, so
        // any chunk other than "data" is skipped by 12 plus its size.
        std::size_t at = 8;
        while (at + 12 <= d.size() && d.compare(at, 4, "data") != 0) at += 12 + bigEndian(d, at + 4, 8);
        // The data chunk's body opens with a 4-byte edit count, so samples begin 16 bytes after
        // its type. Each sample is read as a little-endian 16-bit pair, and a trailing odd byte is
        // dropped.
        std::vector<std::int16_t> s;
        for (std::size_t i = at + 16; i + 1 < d.size(); i += 2)
            s.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(d[i]) | (d[i + 1] << 8)));
        return s;
    }
    // Builds a WAV with a 44-byte header: the RIFF size is 36 plus the data bytes, format 1 is
    // integer PCM, the byte rate is rate x channels x 2 and the block align is channels x 2 for
    // 16-bit samples. For example, 16 kHz stereo gives a byte rate of 64000 and a block align of
    // 4.
    static std::string wav(const std::vector<std::int16_t>& samples, int rate, int channels) {
        // Appends the low n bytes of v, least significant first, which is WAV's byte order.
        auto le = [](std::string& o, std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        std::string o = "RIFF";
        le(o, static_cast<std::uint32_t>(36 + samples.size() * 2), 4);
        o += "WAVEfmt ";
        le(o, 16, 4);
        le(o, 1, 2);
        le(o, channels, 2);
        le(o, rate, 4);
        le(o, rate * channels * 2, 4);
        le(o, channels * 2, 2);
        le(o, 16, 2);
        o += "data";
        le(o, static_cast<std::uint32_t>(samples.size() * 2), 4);
        for (auto s : samples) le(o, static_cast<std::uint16_t>(s), 2);
        return o;
    }
};

TEST_F(ChatServicesTest, RecorderWritesWhatItHearsAndCompletesTheFileOnlyWhenStopped) {
    bool error = true;
    // Settings other than the recorder's own format are refused: first a 44100 Hz rate, then
    // big-endian samples.
    EXPECT_FALSE(AudioRecorder::withURL(path("x.caf"), AudioRecordSettings{.sampleRate = 44100}, &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(AudioRecorder::withURL(path("x.caf"), AudioRecordSettings{.isBigEndian = true}, &error));

    // The input becomes a 440 Hz tone at half full scale, which the meters and samples below are
    // checked against.
    AudioInput::useTone(440, 0.5);
    auto recorder = AudioRecorder::withURL(path("tempAC.caf"), {}, &error);
    ASSERT_TRUE(recorder);
    EXPECT_FALSE(error);
    recorder->meteringEnabled = true;
    ASSERT_TRUE(recorder->prepareToRecord());
    ASSERT_TRUE(recorder->record());
    advance(2.3);
    EXPECT_NEAR(recorder->currentTime(), 2.3, 1e-6);
    recorder->updateMeters();
    // A sine of half the full scale: its power is 20 log10(0.5 / sqrt 2).
    EXPECT_NEAR(recorder->averagePowerForChannel(0), -9.03, 0.05);
    // The peak of that sine is 20 log10(0.5), about -6.02 dB.
    EXPECT_NEAR(recorder->peakPowerForChannel(0), -6.02, 0.05);

    // Read while recording: whole half-seconds only, the size still open.
    auto early = readFile(recorder->url());
    EXPECT_EQ(early.compare(0, 4, "caff"), 0);
    // 16000 samples at 8 kHz are the four whole half-seconds within 2.3 s; the remaining 0.3 s is
    // written only at stop.
    EXPECT_EQ(cafSamples(early).size(), 16000u);
    recorder->stop();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->currentTime(), 0);
    auto done = readFile(recorder->url());
    auto samples = cafSamples(done);
    // 2.3 s at 8 kHz is 18400 samples.
    ASSERT_EQ(samples.size(), 18400u);
    std::size_t dataChunk = done.find("data", 8);
    // The data chunk's size counts its 4-byte edit count plus 2 bytes a sample: 4 + 36800.
    EXPECT_EQ(bigEndian(done, dataChunk + 4, 8), 4 + 2 * 18400u);
    // The samples are the tone: 440 Hz at 8 kHz, starting at phase 0.
    for (std::size_t i : {0u, 1u, 17u, 18399u})
        EXPECT_NEAR(samples[i], 0.5 * 32767 * std::sin(2 * M_PI * 440 * i / 8000.0), 1.0) << i;

    // A second recording starts the input again and overwrites the file.
    AudioInput::useSilence();
    // Recording again needs no second prepareToRecord, and it counts as a second start in
    // recordingsStarted.
    ASSERT_TRUE(recorder->record());
    advance(0.4);
    recorder->updateMeters();
    // Silence meters at -160 dB, the floor the recorder reports for no signal.
    EXPECT_EQ(recorder->averagePowerForChannel(0), -160);
    // deleteRecording also stops the recording, besides removing its file.
    EXPECT_TRUE(recorder->deleteRecording());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(std::filesystem::exists(recorder->url()));
    EXPECT_EQ(AudioRecorder::recordingsStarted(), 2);
}

TEST_F(ChatServicesTest, RecorderHearsASoundFileMixedAndResampledThenSilence) {
    // 0.25 s of stereo at 16 kHz: left 1000, right 3000 -> mono 2000 at 8 kHz.
    std::vector<std::int16_t> stereo;
    // 4000 frames at 16 kHz last 0.25 s, and each frame is one left sample followed by one right
    // sample.
    for (int i = 0; i < 4000; ++i) {
        stereo.push_back(1000);
        stereo.push_back(3000);
    }
    std::ofstream(path("in.wav"), std::ios::binary) << wav(stereo, 16000, 2);
    // A header giving format 3, floating point, right after its fmt size; useFile refuses it just
    // as it refuses a missing file.
    std::ofstream(path("float.wav"), std::ios::binary) << "RIFF\x10\0\0\0WAVEfmt \x10\0\0\0\x03\0";
    EXPECT_FALSE(AudioInput::useFile(path("missing.wav")));
    EXPECT_FALSE(AudioInput::useFile(path("float.wav")));
    ASSERT_TRUE(AudioInput::useFile(path("in.wav")));

    auto recorder = AudioRecorder::withURL(path("r.caf"), {}, nullptr);
    ASSERT_TRUE(recorder->record());
    // Half a second is recorded from a quarter-second file, so the second half is silence.
    advance(0.5);
    recorder->stop();
    auto samples = cafSamples(readFile(path("r.caf")));
    // 0.5 s at 8 kHz is 4000 samples: the first 2000 are the averaged file and the rest are zeros.
    ASSERT_EQ(samples.size(), 4000u);
    EXPECT_EQ(samples[0], 2000);
    EXPECT_EQ(samples[1999], 2000);
    EXPECT_EQ(samples[2000], 0);  // the file has run out
}

TEST_F(ChatServicesTest, PlayerPositionAndEndFollowTheClock) {
    struct Ends : AudioPlayerDelegate {
        int finished = 0, errors = 0;
        // A finish counts only when ok is true; decode errors are counted on their own.
        void audioPlayerDidFinishPlaying(AudioPlayer&, bool ok) override { finished += ok; }
        void audioPlayerDecodeErrorDidOccur(AudioPlayer&) override { ++errors; }
    };
    auto ends = std::make_shared<Ends>();
    bool error = true;
    // 12000 zero samples at 8 kHz mono last 1.5 s.
    auto player = AudioPlayer::withData(wav(std::vector<std::int16_t>(12000), 8000, 1), &error);
    EXPECT_FALSE(error);
    EXPECT_DOUBLE_EQ(player->duration(), 1.5);
    player->delegate = ends;
    ASSERT_TRUE(player->play());
    advance(0.5);
    EXPECT_NEAR(player->currentTime(), 0.5, 1e-6);
    // While paused the clock runs on, but both the position and the finish hold.
    player->pause();
    advance(10);
    EXPECT_EQ(ends->finished, 0);
    EXPECT_NEAR(player->currentTime(), 0.5, 1e-6);
    ASSERT_TRUE(player->play());
    // 0.5 s already played plus 0.99 s leaves 0.01 s, so the finish lands exactly at 1.5 s.
    advance(0.99);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(ends->finished, 0);
    advance(0.01);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(ends->finished, 1);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.5);

    // Played again from the start; a decode error ends it without a finish.
    ASSERT_TRUE(player->play());
    advance(0.2);
    // A decode error ends the play: the delegate hears the error, and no finish is counted
    // afterwards.
    player->simulateDecodeError();
    advance(5);
    EXPECT_EQ(ends->finished, 1);
    EXPECT_EQ(ends->errors, 1);

    // Dropped while playing: nothing is told later.
    ASSERT_TRUE(player->play());
    // Once the player is released its delegate hears no finish, even though the 1.5 s would have
    // run out.
    player.reset();
    advance(5);
    EXPECT_EQ(ends->finished, 1);
    // Four plays succeeded: the first, the resume after the pause, the replay and the one that was
    // dropped.
    EXPECT_EQ(AudioPlayer::playsStarted(), 4);  // a resumed play counts

    // A file that does not say its length plays until stopped.
    auto open = AudioPlayer::withData("RIFF" + std::string(4, '\0') + "WAVE" + std::string(40, '\0'), &error);
    EXPECT_FALSE(error);
    ASSERT_TRUE(open->play());
    advance(100);
    EXPECT_TRUE(open->isPlaying());
    // Data without a RIFF header sets error.
    AudioPlayer::withData("not a sound", &error);
    EXPECT_TRUE(error);
}

// What the recorder wrote plays back (a voice message one sent oneself),
// for as long as it was recorded; a CAF of another format or cut inside its
// description does not.
TEST_F(ChatServicesTest, PlayerPlaysTheRecordersCaf) {
    auto recorder = AudioRecorder::withURL(path("mine.caf"), {}, nullptr);
    ASSERT_TRUE(recorder->record());
    advance(2);
    recorder->stop();
    std::string caf = readFile(path("mine.caf"));
    bool error = true;
    auto player = AudioPlayer::withData(caf, &error);
    EXPECT_FALSE(error);
    // The duration comes from the size of the CAF's data: 2 s of samples.
    EXPECT_NEAR(player->duration(), 2.0, 1e-6);
    ASSERT_TRUE(player->play());
    advance(1.9);
    EXPECT_TRUE(player->isPlaying());
    advance(0.2);
    EXPECT_FALSE(player->isPlaying());

    std::string aac = caf;
    // The format identifier sits at offset 28: 8 bytes of file header, 12 for the desc chunk's
    // type and size, then 8 for its 64-bit sample rate. Writing "aac " there names a format the
    // player refuses.
    aac.replace(8 + 12 + 8, 4, "aac ");
    // 30 bytes stop inside the desc chunk's description, which begins at offset 20.
    std::string cut = caf.substr(0, 30);
    for (const std::string& bad : {aac, cut}) {
        AudioPlayer::withData(bad, &error);
        EXPECT_TRUE(error);
    }
}

// A looping player starts again at its end: a set number of times, or
// without end until stopped (the ring of a call).
TEST_F(ChatServicesTest, APlayerLoopsItsSoundTheGivenNumberOfTimesOrWithoutEnd) {
    struct Ends : AudioPlayerDelegate {
        int finished = 0;
        void audioPlayerDidFinishPlaying(AudioPlayer&, bool) override { ++finished; }
    };
    auto ends = std::make_shared<Ends>();
    bool error = true;
    auto twice = AudioPlayer::withData(wav(std::vector<std::int16_t>(8000), 8000, 1), &error);  // 1 s
    // numberOfLoops counts the extra passes, so 1 plays the one-second sound twice and ends at 2
    // s. At 1.5 s it is half through the second pass, with one loop played.
    twice->numberOfLoops = 1;
    twice->delegate = ends;
    ASSERT_TRUE(twice->play());
    advance(1.5);
    EXPECT_TRUE(twice->isPlaying());
    EXPECT_NEAR(twice->currentTime(), 0.5, 1e-6);
    EXPECT_EQ(twice->loopsPlayed(), 1);
    advance(0.5);
    EXPECT_FALSE(twice->isPlaying());
    EXPECT_EQ(ends->finished, 1);

    auto ring = AudioPlayer::withData(wav(std::vector<std::int16_t>(8000), 8000, 1), &error);
    // -1 loops without end: after 3600.5 s the one-second sound has looped 3600 times and is half
    // through again.
    ring->numberOfLoops = -1;
    ring->delegate = ends;
    ASSERT_TRUE(ring->play());
    advance(3600.5);
    EXPECT_TRUE(ring->isPlaying());
    EXPECT_EQ(ring->loopsPlayed(), 3600);
    // Both players share ends, so the single finish counted is the one from twice; stopping ring
    // adds none.
    ring->stop();
    advance(5);
    EXPECT_FALSE(ring->isPlaying());
    EXPECT_EQ(ends->finished, 1) << "a stop tells nothing";
}

TEST_F(ChatServicesTest, MicrophonePermissionWaitsForTheUserWhenUndecided) {
    auto& session = AudioSession::shared();
    std::vector<bool> answers;
    // The permission starts out granted, so this request answers at once, with no trip through the
    // main loop.
    session.requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers, std::vector<bool>{true});  // decided before: at once

    session.setRecordPermission(AudioSession::RecordPermission::Undetermined);
    session.requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers.size(), 1u);
    session.answerRecordPermission(false);
    EXPECT_EQ(answers.size(), 1u);  // the answer comes on the main loop
    runPending();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    // Once answered, the permission is decided: a new request hears false at once, with no
    // runPending.
    session.requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
}

TEST_F(ChatServicesTest, EditMenuShowsItsItemsOverAViewAndATapRunsOne) {
    auto& menu = MenuController::shared();
    auto& board = Pasteboard::general();
    EXPECT_FALSE(board.string());
    auto bubble = std::make_shared<View>(Rect(0, 0, 100, 40));
    // Two items, copy and delete; only copy does anything, writing a string with an emoji to the
    // pasteboard.
    menu.menuItems = {{"复制", [&] { board.setString("你好 👋"); }}, {"删除", [] {}}};
    menu.setMenuVisible(true, true);
    EXPECT_FALSE(menu.isMenuVisible());  // nowhere to point yet
    menu.setTargetRect(Rect(10, 5, 80, 30), bubble);
    menu.setMenuVisible(true, true);
    EXPECT_EQ(menu.visibleTitles(), (std::vector<std::string>{"复制", "删除"}));
    // A title not among the items, here paste, taps nothing and leaves the menu up.
    EXPECT_FALSE(menu.simulateTap("粘贴"));
    EXPECT_TRUE(menu.simulateTap("复制"));
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(board.string(), "你好 👋");
    // One setString so far, so the pasteboard's change count is 1.
    EXPECT_EQ(board.changeCount(), 1);
    EXPECT_FALSE(menu.simulateTap("删除"));  // hidden: nothing to tap
}

// A fixed annotation holding a coordinate and an optional title; with no title, selecting it shows
// no callout.
class Annotation : public MapAnnotation {
public:
    Annotation(Coordinate c, std::optional<std::string> t) : c_(c), t_(std::move(t)) {}
    Coordinate coordinate() const override { return c_; }
    std::optional<std::string> title() const override { return t_; }

private:
    Coordinate c_;
    std::optional<std::string> t_;
};

class PinMaker : public MapViewDelegate {
public:
    // Reuses a view queued under "Pin" when the map has one and builds a new one only otherwise,
    // counting builds in made; either way the view is made green and shows a callout.
    std::shared_ptr<AnnotationView> viewForAnnotation(MapView& map, const std::shared_ptr<MapAnnotation>& a) override {
        auto view = std::dynamic_pointer_cast<PinAnnotationView>(map.dequeueReusableAnnotationView("Pin"));
        if (!view) {
            view = std::make_shared<PinAnnotationView>(a, "Pin");
            ++made;
        }
        view->pinColor = PinAnnotationView::PinColor::Green;
        view->canShowCallout = true;
        return view;
    }
    // Records the map's centre and whether the change was animated each time the map reports that
    // a region change has ended.
    void regionDidChange(MapView& map, bool animated) override {
        changes.push_back({map.centerCoordinate(), animated});
    }
    int made = 0;
    std::vector<std::pair<Coordinate, bool>> changes;
};

TEST_F(ChatServicesTest, MapShowsPinsAndCalloutsAndTellsRegionChangesOnceEnded) {
    auto map = std::make_shared<MapView>(Rect(0, 0, 320, 284));
    auto pins = std::make_shared<PinMaker>();
    map->delegate = pins;
    // Southern and western places are kept as they are.
    Coordinate rio{-22.9068, -43.1729};
    // The delegate hears about the region change only on the main loop, not inside setRegion.
    map->setRegion(regionMake(rio, 0.01, 0.01), false);
    EXPECT_TRUE(pins->changes.empty());
    runPending();
    ASSERT_EQ(pins->changes.size(), 1u);
    EXPECT_EQ(pins->changes[0].first, rio);
    map->setCenterCoordinate({-22.9, -43.17}, true);
    // An animated move is told only once its animation ends: not yet after 0.2 s, but by 0.25 s.
    advance(0.2);
    EXPECT_EQ(pins->changes.size(), 1u);
    advance(0.05);
    ASSERT_EQ(pins->changes.size(), 2u);
    EXPECT_TRUE(pins->changes[1].second);
    // A pan by the user counts as a change too, and is also told on the main loop.
    map->simulatePan(rio);
    runPending();
    EXPECT_EQ(pins->changes.size(), 3u);

    auto place = std::make_shared<Annotation>(rio, "里约热内卢");
    map->addAnnotation(place);
    auto view = std::dynamic_pointer_cast<PinAnnotationView>(map->viewForAnnotation(place));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->pinColor, PinAnnotationView::PinColor::Green);
    EXPECT_FALSE(map->calloutText());
    map->selectAnnotation(place, true);
    EXPECT_EQ(map->calloutText(), "里约热内卢");
    EXPECT_EQ(map->visibleText(), "里约热内卢");
    // With the region centred on rio, rio maps to the view's centre, 320 / 2 and 284 / 2.
    auto p = map->pointForCoordinate(rio);
    EXPECT_DOUBLE_EQ(p.x, 160);
    EXPECT_DOUBLE_EQ(p.y, 142);
    // 240 is a quarter of the width right of centre and 71 a quarter of the height above it; with
    // a 0.01-degree span that is 0.0025 degrees east and 0.0025 north.
    auto back = map->coordinateForPoint({240, 71});
    EXPECT_NEAR(back.latitude, rio.latitude + 0.0025, 1e-9);
    EXPECT_NEAR(back.longitude, rio.longitude + 0.0025, 1e-9);

    // The picture: size x scale pixels, the pin marked where it stands.
    auto shot = map->snapshot(2);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelWidth(), 640);
    EXPECT_EQ(shot->pixelHeight(), 568);
    EXPECT_EQ(shot->scale(), 1.0);
    // Reads the red byte of a pixel, in rows of 640 RGB triples; the pin at the centre is dark and
    // the corner is light.
    auto pixel = [&](int x, int y) { return shot->rgb()[(static_cast<std::size_t>(y) * 640 + x) * 3]; };
    EXPECT_LT(pixel(320, 284), 0x80);
    EXPECT_GT(pixel(10, 10), 0xE0);

    // A removed pin's view is handed out again under its identifier.
    map->removeAnnotation(place);
    EXPECT_TRUE(map->selectedAnnotations().empty());
    auto untitled = std::make_shared<Annotation>(rio, std::nullopt);
    map->addAnnotation(untitled);
    // The same view object comes back for the new annotation and made stays 1, because removing
    // the first annotation queued its view for reuse.
    EXPECT_EQ(map->viewForAnnotation(untitled), view);
    EXPECT_EQ(pins->made, 1);
    map->selectAnnotation(untitled, false);
    EXPECT_FALSE(map->calloutText());

    // The user's position is told to its observer while shown.
    std::vector<std::pair<Coordinate, Coordinate>> moves;
    map->onUserLocationChange = [&](Coordinate now, Coordinate before) { moves.push_back({now, before}); };
    // Positions are not told while showsUserLocation is off.
    map->simulateUserLocation(rio);
    EXPECT_TRUE(moves.empty());
    map->showsUserLocation = true;
    map->simulateUserLocation({0, 0});
    map->simulateUserLocation(rio);
    ASSERT_EQ(moves.size(), 2u);
    // Each move holds the new position first and the previous one second; the second move goes
    // from {0, 0} to rio.
    EXPECT_EQ(moves[1].first, rio);
    EXPECT_EQ(map->userLocation(), rio);
}

TEST_F(ChatServicesTest, LocationManagerWaitsForAuthorisationAndFiltersByDistance) {
    // Keeps the last location of each update batch, every status change and every error.
    struct Log : LocationManagerDelegate {
        std::vector<Coordinate> places;
        std::vector<AuthorizationStatus> statuses;
        std::vector<std::string> errors;
        void didUpdateLocations(LocationManager&, const std::vector<Location>& l) override {
            places.push_back(l.back().coordinate);
        }
        void didChangeAuthorizationStatus(LocationManager&, AuthorizationStatus s) override { statuses.push_back(s); }
        void didFailWithError(LocationManager&, const std::string& e) override { errors.push_back(e); }
    };
    auto log = std::make_shared<Log>();
    auto manager = LocationManager::make();
    manager->delegate = log;
    // A 200 m distance filter: the 111 m step below is not told, while the 333 m one is.
    manager->distanceFilter = 200;
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::NotDetermined);
    manager->requestWhenInUseAuthorization();
    EXPECT_EQ(LocationManager::authorizationRequests(), 1);
    manager->startUpdatingLocation();
    Coordinate west{40.7128, -74.0060};
    LocationManager::simulateLocation(west);
    EXPECT_TRUE(log->places.empty());  // not allowed yet
    // The status change reaches the delegate at once, with no runPending.
    LocationManager::setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_EQ(log->statuses, std::vector<AuthorizationStatus>{AuthorizationStatus::AuthorizedWhenInUse});
    LocationManager::simulateLocation(west);
    // 0.001 degree of latitude is about 111 m: within the filter; 0.003 is not.
    LocationManager::simulateLocation({west.latitude + 0.001, west.longitude});
    LocationManager::simulateLocation({west.latitude + 0.003, west.longitude});
    ASSERT_EQ(log->places.size(), 2u);
    EXPECT_EQ(log->places[0], west);
    // The second place told is the 0.003-degree one, about 333.6 m from west.
    EXPECT_NEAR(distanceBetween(west, log->places[1]), 333.6, 0.5);
    LocationManager::simulateFailure("no signal");
    // After stopUpdatingLocation, neither failures nor locations reach the delegate.
    manager->stopUpdatingLocation();
    LocationManager::simulateFailure("again");
    LocationManager::simulateLocation({-33.86, 151.2});
    EXPECT_EQ(log->errors, std::vector<std::string>{"no signal"});
    EXPECT_EQ(log->places.size(), 2u);
}

TEST_F(ChatServicesTest, GeocoderAnswersFromTheTestInOrder) {
    std::vector<std::string> heard;
    auto ask = [&](Coordinate c) {
        // Each ask makes a Geocoder that goes out of scope at once, yet its request still waits
        // and its answer still reaches heard.
        Geocoder().reverseGeocodeLocation(
            Location{c}, [&](const std::vector<Placemark>& p, const std::optional<std::string>& error) {
                heard.push_back(error ? "error " + *error : p.empty() ? "none" : p[0].name);
            });
    };
    // With nothing pending, answerNext answers nothing and returns false.
    EXPECT_FALSE(Geocoder::answerNext({}));
    ask({31.23, 121.47});
    ask({-34.6, -58.38});
    EXPECT_EQ(Geocoder::pendingRequests(), (std::vector<Coordinate>{{31.23, 121.47}, {-34.6, -58.38}}));
    // Pending requests are answered first in, first out: answerNext answers the first ask and
    // failNext the second.
    EXPECT_TRUE(Geocoder::answerNext({{"人民广场", {}, "上海", ""}}));
    EXPECT_TRUE(Geocoder::failNext("network"));
    EXPECT_EQ(heard, (std::vector<std::string>{"人民广场", "error network"}));

    // With an answerer set, a new request is answered from it without any call from the test, on
    // the main loop; heard grows only at runPending, and a negative latitude gives "南".
    Geocoder::setAnswerer([](Coordinate c) {
        return std::vector<Placemark>{{c.latitude < 0 ? "南" : "北", {}, "", ""}};
    });
    ask({-1, 2});
    EXPECT_EQ(heard.size(), 2u);
    runPending();
    EXPECT_EQ(heard.back(), "南");
    EXPECT_TRUE(Geocoder::pendingRequests().empty());
}

}  // namespace
