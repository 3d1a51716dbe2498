// The view tree, controls, text entry, gestures and animations on the manual clock.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Json.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/UI.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

class UiViewTest : public testsupport::ScreenTest {};

TEST_F(UiViewTest, SubviewOrderTagsAndCoordinates) {
    // Builds root > a > c and root > b by hand, with no window. The point (1, 1) in c becomes (6,
    // 6) in a through c's origin (5, 5), and then (16, 26) in root through a's origin (10, 20).
    auto root = std::make_shared<View>(Rect(0, 0, 320, 568));
    auto a = std::make_shared<View>(Rect(10, 20, 100, 100));
    auto b = std::make_shared<View>(Rect(0, 0, 10, 10));
    auto c = std::make_shared<View>(Rect(5, 5, 10, 10));
    c->tag = 7;
    root->addSubview(a);
    root->addSubview(b);
    a->addSubview(c);
    EXPECT_EQ(root->viewWithTag(7), c);
    EXPECT_EQ(root->viewWithTag(99), nullptr);
    EXPECT_EQ(c->convertPoint({1, 1}, root.get()), (Point{16, 26}));

    // The last subview is the frontmost. Bringing a to the front turns the order a, b into b, a.
    root->bringSubviewToFront(a.get());
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b, a}));
    root->insertSubviewBelow(c, b.get());  // moves c out of a
    // insertSubviewBelow places c directly before b in root's list and detaches it from a, so a
    // ends with no subviews.
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{c, b, a}));
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(c->superview(), root.get());
    // a is already a child of root, so inserting it at index 0 moves it to the back: c, b, a
    // becomes a, c, b.
    root->insertSubview(a, 0);
    EXPECT_EQ(root->subviews().front(), a);
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    // Removing b leaves a and c. b's own superview link is cleared as well as the parent's list.
    EXPECT_EQ(root->subviews().size(), 2u);
    // A child outliving its parent loses the link.
    root.reset();
    EXPECT_EQ(c->superview(), nullptr);
}

// A scale transform shows the view and everything in it shrunk about its
// centre: points convert through it both ways, its frame, bounds and the
// layout inside stay, and what it pushes off screen is not listed.
TEST_F(UiViewTest, AScaleTransformShrinksAViewAboutItsCentre) {
    auto window = makeWindow();
    auto root = std::make_shared<View>(Rect(0, 0, 320, 568));
    window->addSubview(root);
    auto screen = std::make_shared<View>(Rect(0, 0, 320, 560));
    auto button = std::make_shared<Button>(Rect(0, 0, 40, 20));
    button->setTitle("角落");
    auto inner = std::make_shared<View>(Rect(100, 200, 40, 40));
    root->addSubview(screen);
    screen->addSubview(button);
    screen->addSubview(inner);
    ui.settle();
    // The centre of screen is (160, 280). At half scale the 320 by 560 frame shows as 160 by 280
    // starting at (80, 140). frame() and bounds() keep their untransformed values.
    screen->transform = Transform::scale(0.5, 0.5);
    EXPECT_EQ(screen->frame(), Rect(0, 0, 320, 560));
    EXPECT_EQ(screen->bounds(), Rect(0, 0, 320, 560));
    EXPECT_EQ(screen->transformedFrame(), Rect(80, 140, 160, 280));
    // inner's origin (100, 200) lies (-60, -80) from the centre. Halved, that is (-30, -40), which
    // lands at (130, 240). The reverse conversion maps it back to (0, 0).
    EXPECT_EQ(inner->convertPoint({0, 0}, root.get()), (Point{130, 240}));
    EXPECT_EQ(root->convertPoint({130, 240}, inner.get()), (Point{0, 0}));
    EXPECT_EQ(inner->convertRect(inner->bounds(), root.get()), Rect(130, 240, 20, 20));
    EXPECT_EQ(inner->frame(), Rect(100, 200, 40, 40));
    // The corner button now shows at (80, 140), 20 by 10, still on screen.
    EXPECT_EQ(button->convertRect(button->bounds(), nullptr), Rect(80, 140, 20, 10));
    EXPECT_TRUE(ui.sees("角落"));
    // Grown four times, the corner leaves the window: not listed.
    screen->transform = Transform::scale(4, 4);
    EXPECT_EQ(button->convertRect(button->bounds(), nullptr), Rect(-480, -840, 160, 80));
    // The inspector's rendered screen leaves out the title of a view that now lies wholly outside
    // the window.
    EXPECT_EQ(Inspector(window.get()).describeScreen().render().find("角落"), std::string::npos);
    screen->transform = Transform::identity();
    // Setting the identity transform again restores plain origin-offset conversion.
    EXPECT_EQ(inner->convertPoint({0, 0}, root.get()), (Point{100, 200}));
}

TEST_F(UiViewTest, AnimationsApplyAtOnceAndCompleteWhenTheClockReachesTheirEnd) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    std::vector<double> done;
    double start = now();
    // Each animation block runs at once, so alpha and frame hold their final values right away.
    // Only the completion waits for the manual clock.
    View::animate(
        0.25, [&] { v->alpha = 0; }, [&](bool finished) { done.push_back(now() - start); });
    View::animate(
        0.5, [&] { v->setFrame(Rect(0, 100, 10, 10)); }, [&](bool) { done.push_back(now() - start); }, 0.1);
    EXPECT_EQ(v->alpha, 0);
    EXPECT_EQ(v->frame().y(), 100);
    // After 0.2 s nothing is due. The next 0.1 s reaches 0.3 s, and the first completion runs with
    // now() reading 0.25, not 0.3. The clock stops at each due time, so completions see their
    // exact end time.
    ui.advance(0.2);
    EXPECT_TRUE(done.empty());
    ui.advance(0.1);
    EXPECT_EQ(done, std::vector<double>{0.25});
    // At 0.6 s the second animation ends: 0.1 s of delay plus 0.5 s of duration. EXPECT_NEAR
    // absorbs the floating-point sum.
    ui.advance(0.3);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_NEAR(done[1], 0.6, 1e-6);
    // View::animations() keeps a record for each animate call, in call order. Each record has its
    // duration, delay and finished flag.
    auto recs = View::animations();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1].duration, 0.5);
    EXPECT_EQ(recs[1].delay, 0.1);
    EXPECT_TRUE(recs[0].finished && recs[1].finished);

    // A named transition with no completion is recorded too. It is marked finished only after its
    // own 0.5 s has passed on the clock.
    View::transition(v, 0.5, "curlUp", nullptr);
    EXPECT_EQ(View::animations().back().name, "curlUp");
    EXPECT_FALSE(View::animations().back().finished);
    ui.advance(0.5);
    EXPECT_TRUE(View::animations().back().finished);
}

// Action receiver for the button test. tappedWith reads the button's title at the moment the event
// fires.
class Target {
public:
    void tapped() { ++taps; }
    void tappedWith(Button& b) { titles.push_back(b.currentTitle()); }
    int taps = 0;
    std::vector<std::string> titles;
};

TEST_F(UiViewTest, ButtonsShowPerStateValuesAndSendActionsToLiveTargetsOnly) {
    auto b = std::make_shared<Button>(Rect(0, 0, 100, 40));
    b->setTitle("Go");
    // The title is set for the selected state only. Title colour and image are set for the normal
    // state only.
    b->setTitle("Going", StateSelected);
    b->setTitleColor(Color::red());
    b->setImage(Image::named("mk_back.png"));
    EXPECT_EQ(b->currentTitle(), "Go");
    b->setSelected(true);
    EXPECT_EQ(b->currentTitle(), "Going");
    EXPECT_EQ(b->currentTitleColor(), Color::red());      // falls back to normal
    EXPECT_EQ(b->currentImage()->name(), "mk_back.png");  // falls back to normal
    // When highlighted and selected together, the button has no title of its own for that state
    // and uses the selected one.
    b->setHighlighted(true);
    EXPECT_EQ(b->currentTitle(), "Going");  // highlighted+selected falls back to selected
    b->setHighlighted(false);

    auto target = std::make_shared<Target>();
    // The same target gets one action per event. One simulated tap fires both TouchDown and
    // TouchUpInside, each once. The button is still selected, so the title recorded is "Going".
    b->addTarget(target, &Target::tapped, TouchUpInside);
    b->addTarget(target, &Target::tappedWith, TouchDown);
    EXPECT_TRUE(b->simulateTap());
    EXPECT_EQ(target->taps, 1);
    EXPECT_EQ(target->titles, std::vector<std::string>{"Going"});

    // A disabled button and a hidden button both refuse a simulated tap and report false.
    b->enabled = false;
    EXPECT_FALSE(b->simulateTap());
    b->enabled = true;
    b->hidden = true;
    EXPECT_FALSE(b->simulateTap());
    b->hidden = false;

    std::weak_ptr<Target> weak = target;
    target.reset();
    EXPECT_TRUE(weak.expired());  // the button does not keep its target alive
    // The tap still reports true after the only target has expired. There is no receiver left to
    // count it.
    EXPECT_TRUE(b->simulateTap());
    // Removing with a null target clears every action for every event, as actionCount(AllEvents)
    // confirms.
    b->removeTarget(nullptr);
    EXPECT_EQ(b->actionCount(AllEvents), 0u);
}

TEST_F(UiViewTest, LabelsMeasureWithTheTextModel) {
    auto l = std::make_shared<Label>(Rect(0, 0, 100, 0));
    l->font = Font::system(10);
    l->text = "abcdefghijklmnopqrstuvwxyz abcdefghij";      // 36 letters x 5 pt and a space of 3
    // With the default single line, the width is the whole text, 36 × 5 + 3 = 183, even past the
    // 100 offered. The height is one 12 pt line.
    EXPECT_EQ(l->sizeThatFits({100, 0}), (Size{183, 12}));  // one line: as wide as the text
    l->numberOfLines = 0;
    l->lineBreakMode = LineBreakMode::CharWrap;
    // With no line limit and character wrapping at 100 pt, the 183 pt of text needs two lines: 24
    // pt.
    EXPECT_EQ(l->sizeThatFits({100, 0}).height, 24);
    l->numberOfLines = 0;
    l->text = "一二三四五六七八九十一二";  // 12 wide chars x 10 pt
    l->lineBreakMode = LineBreakMode::WordWrap;
    // The 12 wide characters of 10 pt make 120 pt. That breaks as 10 + 2 characters over two
    // lines, so the size is 100 by 24.
    EXPECT_EQ(l->sizeThatFits({100, 0}), (Size{100, 24}));
    // A label without a line limit wraps at words whatever its truncating
    // mode, as many lines as its height holds, the last cut with "…"; one
    // line too wide is cut with "…" at the end, the start or the middle.
    struct Case {
        int lines;
        LineBreakMode mode;
        double height;
        std::vector<std::string> shown;
    };
    // attributedText is cleared because, when set, it is what the label shows (see the end of this
    // test). The plain text below must drive the layout.
    l->attributedText.reset();
    // In a 55 pt frame, "aaaa bbbb" takes 8 × 5 + 3 = 43 pt and fits. Adding " cccc" reaches 66
    // pt, so each line holds two words. The whole string is 89 pt.
    l->text = "aaaa bbbb cccc dddd";  // 16 letters x 5 pt, 3 spaces x 3 pt
    for (const Case& c : {Case{0, LineBreakMode::TruncateTail, 0, {"aaaa bbbb", "cccc dddd"}},
                          Case{0, LineBreakMode::WordWrap, 0, {"aaaa bbbb", "cccc dddd"}},
                          Case{0, LineBreakMode::TruncateTail, 12, {"aaaa bbbb…"}},
                          Case{1, LineBreakMode::TruncateTail, 0, {"aaaa bbbb…"}},
                          Case{1, LineBreakMode::TruncateHead, 0, {"… cccc dddd"}},
                          Case{1, LineBreakMode::TruncateMiddle, 0, {"aaaa… dddd"}},
                          Case{1, LineBreakMode::Clip, 0, {"aaaa bbbb cccc dddd"}}}) {
        l->numberOfLines = c.lines;
        l->lineBreakMode = c.mode;
        // A height of 0 lets every wrapped line show. A height of 12 holds just one line, which is
        // why that case keeps one cut line.
        l->setFrame(Rect(0, 0, 55, c.height));
        EXPECT_EQ(l->displayedLines(), c.shown) << c.lines << " " << static_cast<int>(c.mode) << " " << c.height;
    }
    // Each run of the attributed text carries its own colour. displayedText joins the runs'
    // strings.
    l->attributedText = AttributedText{{{"红", Color::red(), std::nullopt}, {"字", Color::black(), std::nullopt}}};
    EXPECT_EQ(l->displayedText(), "红字");
    EXPECT_EQ(l->attributedText->runAt(0)->color, Color::red());
}

// Records the range of each proposed edit. An edit is allowed while the current byte length plus
// the replacement's bytes stays at or below 6. A deletion adds no bytes.
class FieldDelegate : public TextFieldDelegate {
public:
    bool textFieldShouldChangeCharacters(TextField& f, TextRange r, const std::string& s) override {
        ranges.push_back({r.location, r.length});
        return f.text.size() + s.size() <= 6;  // at most 6 bytes
    }
    // Pressing return through this delegate ends editing on the field.
    bool textFieldShouldReturn(TextField& f) override {
        f.resignFirstResponder();
        return true;
    }
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
};

TEST_F(UiViewTest, TypingGoesThroughTheDelegateAndTheKeyboardComesAndGoes) {
    std::vector<std::string> seen;
    // Records the name of each keyboard and text-change notification, in order, for the check at
    // the end.
    for (auto name : {kKeyboardWillShowNotification, kKeyboardDidShowNotification, kKeyboardWillHideNotification,
                      kKeyboardDidHideNotification, kTextFieldTextDidChangeNotification})
        NotificationCenter::defaultCenter().addObserver(name, [&](const Notification& n) { seen.push_back(n.name); });
    auto field = std::make_shared<TextField>(Rect(0, 0, 200, 30));
    auto other = std::make_shared<TextField>(Rect(0, 40, 200, 30));
    auto d = std::make_shared<FieldDelegate>();
    field->delegate = d;

    EXPECT_TRUE(ui.typeInto(*field, "ab"));
    EXPECT_TRUE(ui.typeInto(*field, "中"));   // 3 bytes: 5 in all
    // "xy" would make 5 + 2 = 7 bytes. The delegate refuses it, so none of it is inserted and
    // typeInto returns false.
    EXPECT_FALSE(ui.typeInto(*field, "xy"));  // refused: 7 bytes
    EXPECT_EQ(field->text, "ab中");
    // One backward delete removes the whole 3-byte character, not a single byte.
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text, "ab");
    // Ranges in UTF-16 units: appending at 0, 2, 3; deleting the wide character at 2.
    EXPECT_EQ(d->ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {2, 0}, {3, 0}, {2, 1}}));
    EXPECT_TRUE(Keyboard::isShown());
    // The earliest posted notification carries frameEnd: a 320 by 216 keyboard at the bottom of a
    // 568 pt screen, so y = 568 − 216 = 352.
    auto info = NotificationCenter::defaultCenter().posted().front();
    EXPECT_EQ(*info.info<Rect>("frameEnd"), Rect(0, 568 - 216, 320, 216));

    // Moving to another field keeps the keyboard up.
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    // The did-show notification is only posted once the clock moves.
    ui.advance(0.25);
    // Returning on the second field with no delegate leaves it editing.
    EXPECT_TRUE(other->pressReturn());  // this field has no delegate: return does not resign
    EXPECT_TRUE(other->isFirstResponder());
    // Dismissing posts will-hide at once and did-hide after the 0.25 s advance.
    Keyboard::dismiss();
    ui.advance(0.25);
    // Three text changes are expected: "ab", the wide character and the delete. The refused "xy"
    // posts none. No hide or show appears between fields, because moving focus keeps the keyboard
    // up.
    EXPECT_EQ(seen, (std::vector<std::string>{kKeyboardWillShowNotification, kTextFieldTextDidChangeNotification,
                                              kTextFieldTextDidChangeNotification, kTextFieldTextDidChangeNotification,
                                              kKeyboardDidShowNotification, kKeyboardWillHideNotification,
                                              kKeyboardDidHideNotification}));
    other->secureTextEntry = true;
    other->text = "密码ab";
    // Secure entry masks each character, not each byte: four characters give four asterisks.
    EXPECT_EQ(other->visibleText(), "****");
}

// A broken UTF-8 sequence typed arrives as the replacement character; the
// delete key always removes at least one byte, also from a text set with
// bytes that are not UTF-8 (a loop deleting until empty once never ended).
TEST_F(UiViewTest, BrokenUtf8IsTypedAsReplacementCharactersAndDeletingAlwaysShortensTheText) {
    // These are the UTF-8 bytes of the replacement character.
    const std::string bad = "\xEF\xBF\xBD";
    struct Case {
        const char* typed;
        std::string shown;
    } cases[] = {
        {"\xc3(", bad + "("},
        {"ab\xff", "ab" + bad},
        {"\xe4\xb8", bad + bad},
        {"\xf0\x9f\x98\x80\xf0", "\xf0\x9f\x98\x80" + bad},
    };
    // A fresh field and text view for each case, so earlier typing does not accumulate.
    for (auto& c : cases) {
        auto field = std::make_shared<TextField>(Rect(0, 0, 200, 30));
        auto view = std::make_shared<TextView>(Rect(0, 40, 200, 80));
        EXPECT_TRUE(field->typeText(c.typed));
        EXPECT_TRUE(view->typeText(c.typed));
        EXPECT_EQ(field->text, c.shown) << c.typed;
        EXPECT_EQ(view->text, c.shown) << c.typed;
    }
    // Setting text directly stores the raw bytes, with no replacement. The deletes must cope with
    // invalid sequences in place.
    for (const char* stored : {"\xc3(", "(\xc3", "a\xe4\xb8", "\xf0\x9f\x98\x80\x80", "\xed\xa0\x80x"}) {
        auto field = std::make_shared<TextField>(Rect(0, 0, 200, 30));
        auto view = std::make_shared<TextView>(Rect(0, 40, 200, 80));
        // The chained assignment gives both controls the same stored bytes.
        field->text = view->text = stored;
        // The longest stored text is 5 bytes. Eight presses are enough if each removes at least
        // one byte, and the cap keeps the loop finite if a press removes none.
        for (int presses = 0; presses < 8 && !(field->text.empty() && view->text.empty()); ++presses) {
            std::size_t f = field->text.size(), v = view->text.size();
            if (f) {
                EXPECT_TRUE(field->deleteBackward());
                EXPECT_LT(field->text.size(), f) << stored;
            }
            if (v) {
                EXPECT_TRUE(view->deleteBackward());
                EXPECT_LT(view->text.size(), v) << stored;
            }
        }
        EXPECT_EQ(field->text, "") << stored;
        EXPECT_EQ(view->text, "") << stored;
    }
}

// A field being edited on a screen that goes away stops being first
// responder and takes the keyboard down, so the next input to begin
// editing brings it up with its notifications (a comment bar never heard
// of the keyboard after a login that did not end with return).
TEST_F(UiViewTest, AFieldThatLeavesTheWindowStopsEditingAndTheNextInputBringsTheKeyboardUp) {
    auto window = makeWindow();
    auto login = std::make_shared<ViewController>();
    auto password = make<TextField>(Rect(0, 0, 200, 30));
    login->view()->addSubview(password);
    window->setRootViewController(login);
    ui.run();
    EXPECT_TRUE(ui.typeInto(*password, "123456"));
    ASSERT_TRUE(Keyboard::isShown());

    // The observers are added after the login screen has shown the keyboard. Only the
    // notifications caused by switching screens are recorded.
    std::vector<std::string> seen;
    for (auto name : {kKeyboardWillShowNotification, kKeyboardWillHideNotification})
        NotificationCenter::defaultCenter().addObserver(name, [&](const Notification& n) { seen.push_back(n.name); });
    auto main = std::make_shared<ViewController>();
    auto comment = make<TextView>(Rect(0, 0, 200, 30));
    main->view()->addSubview(comment);
    // Replacing the root controller takes the login view out of the window. That ends the password
    // field's editing and hides the keyboard.
    window->setRootViewController(main);
    ui.run();
    EXPECT_FALSE(password->isFirstResponder());
    EXPECT_FALSE(Keyboard::isShown());
    // A tap on the text view starts editing it, and the keyboard comes up.
    EXPECT_TRUE(ui.tap(std::static_pointer_cast<View>(comment)));
    EXPECT_TRUE(comment->isFirstResponder());
    EXPECT_TRUE(Keyboard::isShown());
    // Exactly one hide, from leaving the login screen, then one show, from the tap.
    EXPECT_EQ(seen, (std::vector<std::string>{kKeyboardWillHideNotification, kKeyboardWillShowNotification}));
}

TEST_F(UiViewTest, GesturesFireTheirActionsWhenTheDriverTaps) {
    auto window = makeWindow();
    auto photo = std::make_shared<ImageView>(Image::named("mk_back.png"));
    window->addSubview(photo);
    auto tap = std::make_shared<TapGestureRecognizer>();
    int taps = 0;
    // The action may be called in several states. Only calls in the Ended state are counted as
    // taps.
    tap->addAction([&](GestureRecognizer& g) { taps += g.state == GestureState::Ended; });
    photo->addGestureRecognizer(tap);
    EXPECT_TRUE(ui.tap(std::static_pointer_cast<View>(photo)));
    EXPECT_EQ(taps, 1);

    auto pan = std::make_shared<PanGestureRecognizer>();
    std::vector<Point> path;
    pan->addAction([&](GestureRecognizer& g) {
        // translation() is cumulative. Drag steps of (10, 0) and then (5, 5) report (10, 0) and
        // then (15, 5).
        if (g.state == GestureState::Changed) path.push_back(static_cast<PanGestureRecognizer&>(g).translation());
    });
    photo->addGestureRecognizer(pan);
    pan->drag({{10, 0}, {5, 5}});
    EXPECT_EQ(path, (std::vector<Point>{{10, 0}, {15, 5}}));
    // Removing a recognizer detaches it from the view.
    photo->removeGestureRecognizer(tap.get());
    EXPECT_EQ(tap->view(), nullptr);
}

TEST_F(UiViewTest, SmallControlsSendValueChangedOnlyForUserChanges) {
    int changes = 0;
    auto count = [&](Control&) { ++changes; };
    // A stack-allocated switch set from code sends no ValueChanged. Only simulated user changes
    // are counted.
    Switch sw;
    sw.addAction(count, ValueChanged);
    sw.setOn(true);
    EXPECT_EQ(changes, 0);
    auto swp = std::make_shared<Switch>();
    swp->addAction(count, ValueChanged);
    EXPECT_TRUE(swp->simulateToggle());
    EXPECT_TRUE(swp->isOn());
    auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"周", "月"});
    seg->addAction(count, ValueChanged);
    // Index 2 is out of range for two segments, so the selection is refused and not counted.
    EXPECT_FALSE(seg->simulateSelect(2));
    EXPECT_TRUE(seg->simulateSelect(1));
    EXPECT_EQ(seg->selectedSegmentIndex, 1);
    auto picker = std::make_shared<DatePicker>();
    picker->maximumDate = 1000;
    picker->addAction(count, ValueChanged);
    // The picked date is clamped to maximumDate and still counts as a change.
    picker->simulatePick(5000);
    EXPECT_EQ(picker->date, 1000);
    auto pages = std::make_shared<PageControl>();
    pages->numberOfPages = 3;
    pages->addAction(count, ValueChanged);
    // Three taps with three pages go 0 → 1 → 2 and then stay at 2. All three count, so the total
    // is 1 switch + 1 segment + 1 date + 3 page taps = 6.
    pages->simulateTap(true);
    pages->simulateTap(true);
    pages->simulateTap(true);
    EXPECT_EQ(pages->currentPage, 2);
    EXPECT_EQ(changes, 6);
    ActivityIndicator spinner;
    // The spinner is hidden whenever it is not animating.
    EXPECT_TRUE(spinner.hidden);
    spinner.startAnimating();
    EXPECT_FALSE(spinner.hidden);
    spinner.stopAnimating();
    EXPECT_TRUE(spinner.hidden);
}

TEST_F(UiViewTest, TheApplicationRecordsWhatTheUserWouldSee) {
    class Delegate : public ApplicationDelegate {
    public:
        // Launching runs this first, and the delegate then receives "active". The device token
        // arrives only when deliverDeviceToken is called.
        bool didFinishLaunching(Application& app, const Json& options) override {
            events.push_back("launch:" + options.value("k", ""));
            app.registerForRemoteNotifications(NotificationBadge | NotificationSound | NotificationAlert);
            return true;
        }
        void didRegisterForRemoteNotifications(Application&, const std::string& token) override {
            events.push_back("token:" + token);
        }
        void didEnterBackground(Application&) override { events.push_back("background"); }
        void didBecomeActive(Application&) override { events.push_back("active"); }
        // The push is handled synchronously: the badge is reset to 0 and the completion runs
        // before deliverRemoteNotification returns.
        void didReceiveRemoteNotification(Application& app, const Json& payload, std::function<void()> done) override {
            app.applicationIconBadgeNumber = 0;
            events.push_back("push:" + payload.value("requestType", ""));
            done();
        }
        std::vector<std::string> events;
    };
    auto d = std::make_shared<Delegate>();
    auto& app = Application::shared();
    app.launch(d, Json{{"k", "v"}});
    app.deliverDeviceToken("abc");
    std::vector<std::string> posted;
    for (const char* name : {kApplicationDidEnterBackgroundNotification, kApplicationWillEnterForegroundNotification})
        NotificationCenter::defaultCenter().addObserver(name, [&](const Notification& n) { posted.push_back(n.name); });
    // Entering the background and returning each post a notification. Returning also calls
    // didBecomeActive, hence the second "active".
    app.enterBackground();
    app.enterForeground();
    EXPECT_EQ(posted, (std::vector<std::string>{kApplicationDidEnterBackgroundNotification,
                                                kApplicationWillEnterForegroundNotification}));
    app.applicationIconBadgeNumber = 3;
    bool completed = false;
    app.deliverRemoteNotification(Json{{"requestType", "NEWPARENTING"}}, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(app.applicationIconBadgeNumber, 0);
    EXPECT_EQ(d->events, (std::vector<std::string>{"launch:v", "active", "token:abc", "background", "active",
                                                   "push:NEWPARENTING"}));
    // The three notification flags requested at launch read back combined as 7.
    EXPECT_EQ(app.registeredNotificationTypes(), 7u);

    app.setCanOpenScheme("tel", false);
    // openURL fails for a scheme marked as unopenable and for text without a scheme. Only
    // successful opens are listed.
    EXPECT_FALSE(app.openURL("tel:123"));
    EXPECT_TRUE(app.openURL("https://example.invalid/app"));
    EXPECT_FALSE(app.openURL("no scheme"));
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{"https://example.invalid/app"});

    auto w1 = makeWindow();
    auto floating = std::make_shared<Window>(Rect(0, 0, 50, 50));
    floating->windowLevel = 3000;
    floating->setHidden(false);
    // A shown floating window at a higher level does not become key. The window from makeWindow
    // stays key.
    EXPECT_EQ(app.keyWindow(), w1.get());
    EXPECT_EQ(app.windows().size(), 2u);
    // windows() counts live windows, so destroying the floating one drops the count to 1.
    floating.reset();
    EXPECT_EQ(app.windows().size(), 1u);
}

// Views belong to the main loop's thread: each mutating entry point touched
// from another thread is reported by name (here to a recording handler;
// by default the process aborts), and the same calls on the main thread
// report nothing.
class UiMainThreadTest : public UiViewTest {
protected:
    // Clears the recording handler so that it no longer refers to the finished test's local
    // vector.
    void TearDown() override {
        platform::setOffMainThreadHandler({});
        UiViewTest::TearDown();
    }
};

TEST_F(UiMainThreadTest, AViewTouchedOffTheMainThreadIsReportedByItsEntryPoint) {
    auto root = std::make_shared<View>(Rect(0, 0, 320, 568));
    auto child = std::make_shared<View>(Rect(0, 0, 10, 10));
    auto table = std::make_shared<TableView>(Rect(0, 0, 320, 400));
    auto button = std::make_shared<Button>();
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 568));
    const std::vector<std::pair<std::string, std::function<void()>>> touches = {
        {"View::addSubview", [&] { root->addSubview(child); }},
        {"View::removeFromSuperview", [&] { child->removeFromSuperview(); }},
        {"View::insertSubview", [&] { root->insertSubview(child, 0); }},
        {"View::setFrame", [&] { child->setFrame(Rect(1, 1, 5, 5)); }},
        {"View::layoutIfNeeded", [&] { root->layoutIfNeeded(); }},
        {"TableView::reloadData", [&] { table->reloadData(); }},
        {"Button::setTitle", [&] { button->setTitle("OK"); }},
        {"NavigationController::pushViewController",
         [&] { nav->pushViewController(std::make_shared<ViewController>(), false); }},
        {"Window::setRootViewController", [&] { window->setRootViewController(std::make_shared<ViewController>()); }},
    };
    std::vector<std::string> reported;
    platform::setOffMainThreadHandler([&](const char* what) { reported.push_back(what); });

    // Each call runs on a new thread, joined before checking, so all of its reports are in.
    for (const auto& [name, touch] : touches) {
        std::thread worker(touch);
        worker.join();
        // The entry point reports first (what it calls may report too).
        ASSERT_FALSE(reported.empty()) << name;
        EXPECT_EQ(reported.front(), name);
        reported.clear();
    }
    // The same calls made on the main thread must report nothing.
    for (const auto& [name, touch] : touches) touch();
    EXPECT_TRUE(reported.empty());
}

TEST_F(UiMainThreadTest, ByDefaultAViewTouchedOffTheMainThreadAbortsTheProcess) {
    // The threadsafe style re-executes the test binary for the death statement, which is needed
    // because that statement starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto root = std::make_shared<View>(Rect(0, 0, 320, 568));
    // The expected text is matched against what the dying process writes to stderr.
    EXPECT_DEATH(
        {
            std::thread worker([&] { root->addSubview(std::make_shared<View>()); });
            worker.join();
        },
        "View::addSubview called off the main thread");
}

}  // namespace
