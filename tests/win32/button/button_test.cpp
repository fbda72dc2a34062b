// Tests of the picture button and the framework under it, run under Wine.
//
//   button_test.exe            runs every test; exit code 0 when all pass
//   button_test.exe --show     shows a button with the installer's settings
//                              for screenshots, prints its screen rectangle
//                              ("button L T R B") and runs until closed
//   button_test.exe --locate CAPTION
//                              prints the screen rectangle of control 1000 of
//                              another program's window with that caption
//
// Each test builds its own parent dialog from a template in memory and its
// pictures in code (one from this program's resources).

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Framework.h"
#include "widgets/PictureButton.h"

namespace {

// --- Checks ------------------------------------------------------------------

int g_failures = 0;
// Label printed in front of a failure. main sets it to the test's name before each run, and
// table-driven tests overwrite it with the name of the current row. A check after such a table is
// therefore still reported under the last row's name.
const char* g_test = "";

// Counts and prints, but does not stop the test: the statements after a failed check still run.
// That is why some tests follow a null check with an if or a continue before they use the handle.
void Fail(const char* file, int line, const std::string& what) {
    ++g_failures;
    std::printf("  FAILED %s (%s:%d): %s\n", g_test, file, line, what.c_str());
}

// The do/while wrapper makes the macro one statement, so it can stand as the unbraced body of a
// for or an if. The condition's own text becomes the failure message.
#define CHECK(cond)                                                  \
    do {                                                             \
        if (!(cond)) Fail(__FILE__, __LINE__, #cond);                \
    } while (0)

// Each argument is evaluated exactly once, which matters for calls with side effects such as
// PaintsAfter or SetPictures. Both sides are widened to long long before the comparison, so an
// unsigned colour and a signed constant compare by value. The failure text shows decimal and hex,
// because colours and style bits are easier to read in hex.
#define CHECK_EQ(actual, expected)                                                           \
    do {                                                                                     \
        long long a_ = static_cast<long long>(actual), e_ = static_cast<long long>(expected); \
        if (a_ != e_) {                                                                      \
            char buf_[256];                                                                  \
            std::snprintf(buf_, sizeof buf_, "%s is %lld (0x%llx), expected %lld (0x%llx)",   \
                          #actual, a_, a_, e_, e_);                                          \
            Fail(__FILE__, __LINE__, buf_);                                                  \
        }                                                                                    \
    } while (0)

// Checks a whole picture against expected colours; reports the first miss.
#define CHECK_PIXELS(dc, width, height, expectedAt)                                          \
    do {                                                                                     \
        bool done_ = false;                                                                  \
        for (int y_ = 0; y_ < (height) && !done_; ++y_)                                      \
            for (int x_ = 0; x_ < (width) && !done_; ++x_) {                                 \
                COLORREF got_ = ::GetPixel((dc), x_, y_), want_ = (expectedAt)(x_, y_);      \
                if (got_ != want_) {                                                         \
                    char buf_[160];                                                          \
                    std::snprintf(buf_, sizeof buf_, "pixel %d,%d is %06lx, expected %06lx", \
                                  x_, y_, got_, want_);                                      \
                    Fail(__FILE__, __LINE__, buf_);                                          \
                    done_ = true;                                                            \
                }                                                                            \
            }                                                                                \
    } while (0)

// --- Pictures made in code ---------------------------------------------------

constexpr COLORREF kMagenta = RGB(255, 0, 255);
// Plays several parts here: the transparent colour of the installer's face, the colour that
// transparent pixels of a stored picture are turned into, and the dark half of a mask.
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory drawing context with a bitmap selected, released as a unit.
struct Canvas {
    // Must stay declared before old: members are initialised in declaration order, and the
    // initialiser of old already selects into dc.
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    // Borrows the bitmap and does not delete it. GDI lets a bitmap be selected into one memory
    // context at a time, so a Canvas has to end before the same bitmap is opened by another one or
    // painted from elsewhere. The tests use inner blocks for this.
    Canvas(HBITMAP bitmap) : dc(::CreateCompatibleDC(nullptr)), old(::SelectObject(dc, bitmap)) {}
    // Puts the first bitmap back before deleting the context, so the caller's bitmap is no longer
    // selected anywhere and can be deleted afterwards.
    ~Canvas() {
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
    }
};

// Asks the screen's context for the format. A new memory context holds a 1 by 1 monochrome bitmap,
// and a bitmap made compatible with that would be monochrome too and lose the colours.
HBITMAP MakeScreenBitmap(int width, int height) {
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    return bitmap;
}

// Calls colorAt once for each pixel, row by row, with 0,0 at the top left. The caller owns the
// returned bitmap, until it hands it to SetPictures, which takes it over.
HBITMAP MakePicture(int width, int height, const std::function<COLORREF(int, int)>& colorAt) {
    HBITMAP bitmap = MakeScreenBitmap(width, height);
    // Ends when the function returns, so the caller receives a bitmap that is not selected into
    // any context.
    Canvas canvas(bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ::SetPixel(canvas.dc, x, y, colorAt(x, y));
    return bitmap;
}

// The installer's face: 88 by 28, no pure black pixel anywhere.
COLORREF FaceColor(int x, int y) {
    // For x from 0 to 87 and y from 0 to 27, red runs from 20 to 194, green from 60 to 195 and
    // blue from 200 down to 113, so no channel wraps. Neighbouring pixels differ, which lets a
    // picture drawn one pixel off fail the comparison.
    return RGB(20 + x * 2, 60 + y * 5, 200 - x);
}

// --- A parent dialog from a template in memory -------------------------------

struct ControlSpec {
    WORD id;
    // Button type and extra bits such as WS_TABSTOP. BuildTemplate adds WS_CHILD and WS_VISIBLE
    // itself.
    DWORD style;
    const wchar_t* text;
};

// Lays out the words in the order the dialog manager reads them: a fixed header, then menu, class
// and title, then one item per control. Variable-length strings sit between fixed parts, so the
// order of the push_back calls is the format itself, and leaving one out shifts everything behind
// it.
std::vector<WORD> BuildTemplate(const std::vector<ControlSpec>& controls) {
    std::vector<WORD> t;
    // Low word first, which is how a DWORD lies in memory on Windows.
    auto dword = [&t](DWORD v) { t.push_back(LOWORD(v)); t.push_back(HIWORD(v)); };
    // Writes the closing zero as well, so an empty string still takes one word.
    auto text = [&t](const wchar_t* s) { for (; *s; ++s) t.push_back(*s); t.push_back(0); };
    // DLGTEMPLATE: style, extended style, control count, x, y, cx, cy.
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    dword(0);
    // Has to equal the number of items appended by the loop below, since the reader takes the
    // count from here and not from the length of the data.
    t.push_back(static_cast<WORD>(controls.size()));
    // Dialog units, not pixels. The 0,0 is a placeholder as far as the tests go:
    // TestDialogIsCentred expects the window in the middle of the work area.
    for (short v : {0, 0, 200, 90}) t.push_back(static_cast<WORD>(v));
    t.push_back(0);  // no menu
    t.push_back(0);  // the standard dialog class
    text(L"button test");
    for (const ControlSpec& c : controls) {
        // The words before the first item are 2 + 2 + 1 + 4 for the header, 2 for menu and class,
        // and 12 for the title with its zero: 23 in all. That is odd, so one padding word is added
        // and the item starts at word 24, byte 48.
        if (t.size() % 2) t.push_back(0);  // each item starts on a DWORD
        // DLGITEMTEMPLATE: style, extended style, x, y, cx, cy, id.
        dword(c.style | WS_CHILD | WS_VISIBLE);
        dword(0);
        // The same place for every control, so in templates with two buttons they start on top of
        // each other. Only control 1000 is moved later, in OnInitDialog.
        for (short v : {7, 7, 83, 14}) t.push_back(static_cast<WORD>(v));
        t.push_back(c.id);
        // 0xFFFF announces that the window class follows as a number instead of a string.
        t.push_back(0xFFFF);
        t.push_back(0x0080);  // "Button"
        text(c.text);
        t.push_back(0);  // no creation data
    }
    return t;
}

// Exposes the button's state to the checks and counts its paints.
class TestButton : public CPictureButton {
public:
    using CPictureButton::m_checkMode;
    using CPictureButton::m_checked;
    using CPictureButton::m_colors;
    using CPictureButton::m_flat;
    using CPictureButton::m_hover;
    using CPictureButton::m_imageAlign;
    using CPictureButton::m_imageMargin;
    using CPictureButton::m_isDefault;
    using CPictureButton::m_pictureIn;
    using CPictureButton::m_pictureOut;
    using CPictureButton::m_pressShift;
    using CPictureButton::m_showEdge;
    using CPictureButton::m_tip;

    // Goes up for paints requested by the system and for direct calls from Paint alike, so tests
    // compare a difference and not the total.
    int paints = 0;
    void DrawItem(DRAWITEMSTRUCT* item) override {
        ++paints;
        CPictureButton::DrawItem(item);
    }
};

constexpr WORD kButtonId = 1000;
constexpr WORD kCheckId = 1001;
constexpr WORD kDefaultId = 1002;

// Owns the three button objects as members, so they are destroyed together with the dialog object.
// Buttons whose control is not in the template simply stay unattached; the tests touch checkButton
// and defaultButton only when they put 1001 or 1002 in the template.
class TestDialog : public CDialog {
public:
    TestButton button;       // control 1000, a plain push button
    TestButton checkButton;  // control 1001, a check box, when the template has one
    TestButton defaultButton;  // control 1002, a default push button, when present
    int clicks = 0;
    int doubleClicks = 0;
    bool defaultAtAttach = false;  // defaultButton's m_isDefault before any focus moved

    // Attaches the button objects while the dialog is still being created, before the dialog
    // manager gives a control the focus. defaultAtAttach has to be read here, because the focus
    // change that follows takes the default state away from control 1002. The pixel size set last
    // gives control 1000 the 88 by 28 that the painting and placing tests count on.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        button.SubclassDlgItem(kButtonId, this);
        checkButton.SubclassDlgItem(kCheckId, this);
        defaultButton.SubclassDlgItem(kDefaultId, this);
        defaultAtAttach = defaultButton.m_isDefault;
        ::SetWindowPos(button.m_hWnd, nullptr, 20, 20, 88, 28, SWP_NOZORDER | SWP_NOACTIVATE);
        // TRUE leaves the first focus to the dialog manager, which gives it to the first tab stop.
        // TestSetStyleKeepsOwnerDraw relies on that being control 1000.
        return TRUE;
    }

    BEGIN_MSG_MAP(CDialog)
        ON_CONTROL(BN_CLICKED, kButtonId, OnClicked)
        ON_CONTROL(BN_DOUBLECLICKED, kButtonId, OnDoubleClicked)
    END_MSG_MAP()

private:
    void OnClicked() { ++clicks; }
    void OnDoubleClicked() { ++doubleClicks; }
};

// Gives a visible dialog that the caller owns, or nullptr when it could not be created. With no
// argument the template holds just the push button 1000.
std::unique_ptr<TestDialog> OpenDialog(
    const std::vector<ControlSpec>& controls = {{kButtonId, BS_PUSHBUTTON | WS_TABSTOP, L"Install"}}) {
    auto dialog = std::make_unique<TestDialog>();
    // Kept in a named variable so that the words stay alive while CreateIndirect reads them.
    std::vector<WORD> dialogTemplate = BuildTemplate(controls);
    if (!dialog->CreateIndirect(dialogTemplate.data())) return nullptr;
    ::SetForegroundWindow(dialog->m_hWnd);
    return dialog;
}

// Runs the program's message loop step (pre-translation included) for a while.
void Pump(DWORD milliseconds = 150) {
    // Tick counts are unsigned, so the subtraction below also holds when the counter wraps: from
    // 0xFFFFFFF0 to 0x00000010 gives 32 ms.
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) CWnd::TranslateAndDispatch(&msg);
        // Tested after the queue has been emptied, so even a very short time handles what is
        // already waiting. The wait that follows ends on new input or after 10 ms, which keeps the
        // loop from spinning and still lets it notice the deadline.
        if (::GetTickCount() - start >= milliseconds) break;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The installer window's calls, with a picture made in code for bitmap 129.
void ApplyInstallerSettings(CPictureButton& button, HBITMAP face) {
    // Colour 0 is the fill for hovered and pressed states, so black is what shows along the top
    // and left when the face moves on a press.
    button.SetStateColor(0, kBlack, true);
    // The button takes over face; the caller must not delete it. Black is the transparent colour,
    // and a face without pure black pixels is therefore drawn fully opaque.
    button.SetPictures(face, kBlack, nullptr, kBlack);
    // Comes after SetPictures because it takes its size from the picture held by then.
    button.FitToPicture();
    button.ShowEdge(false, false);
}

// Paints the button into an 88 by 28 memory bitmap the way WM_DRAWITEM would.
struct Painted {
    // Owned here. It stays selected in canvas for as long as the object lives, which is what dc()
    // reads from.
    HBITMAP bitmap;
    std::unique_ptr<Canvas> canvas;
    HDC dc() const { return canvas->dc; }
    // The canvas is reset by hand because members are destroyed only after this body has run, and
    // by then the bitmap would have been deleted while still selected.
    ~Painted() {
        canvas.reset();
        ::DeleteObject(bitmap);
    }
};

// Fills the bitmap before a paint, so a pixel that DrawItem leaves alone shows up as a mismatch.
constexpr COLORREF kUnpainted = RGB(1, 2, 3);

// Calls DrawItem directly, without a window message, so the result does not depend on what is
// visible on screen. The caller chooses focus and pressed through itemState, but hover and checked
// are read from the button's own fields and have to be set beforehand.
std::unique_ptr<Painted> Paint(TestButton& button, UINT itemState, int width = 88, int height = 28) {
    auto painted = std::make_unique<Painted>();
    painted->bitmap = MakePicture(width, height, [](int, int) { return kUnpainted; });
    painted->canvas = std::make_unique<Canvas>(painted->bitmap);
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.CtlID = kButtonId;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = itemState;
    item.hwndItem = button.m_hWnd;
    item.hDC = painted->dc();
    item.rcItem = {0, 0, width, height};
    button.DrawItem(&item);
    return painted;
}

// --- Result codes ------------------------------------------------------------

void TestStateColorCodes() {
    // Uses a button without a window. The six colours come in pairs: an even index is a fill and
    // starts as COLOR_BTNFACE, an odd index is a text colour and starts as COLOR_BTNTEXT.
    TestButton button;
    COLORREF before[6];
    std::memcpy(before, button.m_colors, sizeof before);
    CHECK_EQ(button.m_colors[0], ::GetSysColor(COLOR_BTNFACE));
    CHECK_EQ(button.m_colors[1], ::GetSysColor(COLOR_BTNTEXT));

    // 6 is the first index past the end. A refused index gives 3 and must leave all six colours
    // alone, which the memcmp against the copy proves.
    CHECK_EQ(button.SetStateColor(6, RGB(9, 8, 7), false), 3);
    CHECK_EQ(button.SetStateColor(255, RGB(9, 8, 7), false), 3);
    CHECK(std::memcmp(before, button.m_colors, sizeof before) == 0);

    // 5 is the last valid index, so this and the 6 above pin down both sides of the limit.
    CHECK_EQ(button.SetStateColor(5, RGB(9, 8, 7), false), 0);
    CHECK_EQ(button.m_colors[5], RGB(9, 8, 7));
    CHECK_EQ(button.SetStateColor(0, RGB(1, 1, 1), false), 0);
    CHECK_EQ(button.ResetStateColors(false), 0);
    for (int i = 0; i < 6; ++i)
        CHECK_EQ(button.m_colors[i], ::GetSysColor(i % 2 ? COLOR_BTNTEXT : COLOR_BTNFACE));
}

// Style 0 means a shift of 1,1 and style 1 a shift of 0,2. Any other value tried here gives 6 and
// keeps the shift that was set before, which is why 0,2 is checked again after the two refused
// calls.
void TestPressShiftCodes() {
    TestButton button;
    CHECK_EQ(button.m_pressShift.x, 1);
    CHECK_EQ(button.m_pressShift.y, 1);
    CHECK_EQ(button.SetPressShift(1, false), 0);
    CHECK_EQ(button.m_pressShift.x, 0);
    CHECK_EQ(button.m_pressShift.y, 2);
    CHECK_EQ(button.SetPressShift(2, false), 6);
    CHECK_EQ(button.SetPressShift(-1, false), 6);
    CHECK_EQ(button.m_pressShift.x, 0);
    CHECK_EQ(button.m_pressShift.y, 2);
    CHECK_EQ(button.SetPressShift(0, false), 0);
    CHECK_EQ(button.m_pressShift.x, 1);
    CHECK_EQ(button.m_pressShift.y, 1);
}

void TestEdgeAndCheckCodes() {
    TestButton button;
    CHECK(button.m_showEdge);
    CHECK_EQ(button.ShowEdge(false, false), 0);
    CHECK(!button.m_showEdge);
    // Not in check mode: nothing changes.
    CHECK_EQ(button.SetChecked(1, false), 0);
    CHECK_EQ(button.IsChecked(), 0);
}

// A handle that is no bitmap gives 1, and everything handed over or held is gone.
void TestNoBitmapReleasesEverything() {
    auto dialog = OpenDialog();
    TestButton& button = dialog->button;
    HBITMAP held = MakePicture(8, 8, FaceColor);
    // The grey copy makes the button hold four objects, a picture and a mask on each side, so the
    // failing call below has something of every kind to release.
    CHECK_EQ(button.SetPictures(held, kBlack, CPictureButton::Marker(CPictureButton::kGreyCopy), kBlack), 0);
    // The handle values are copied out because the button clears its fields when it lets go, and
    // the checks still need to ask GDI about them.
    HBITMAP heldMask = button.m_pictureIn.mask;
    HBITMAP heldOut = button.m_pictureOut.handle;
    CHECK(heldMask && heldOut);

    // A brush is a live GDI object that is not a bitmap. It makes the call fail, and GetObjectType
    // can still tell whether it was deleted: it gives 0 for a handle that no longer exists.
    HBRUSH notABitmap = ::CreateSolidBrush(RGB(1, 2, 3));
    HBITMAP out = MakePicture(8, 8, FaceColor);
    CHECK_EQ(button.SetPictures(reinterpret_cast<HBITMAP>(notABitmap), kBlack, out, kBlack), 1);
    for (HGDIOBJ gone : {static_cast<HGDIOBJ>(notABitmap), static_cast<HGDIOBJ>(out),
                         static_cast<HGDIOBJ>(held), static_cast<HGDIOBJ>(heldMask),
                         static_cast<HGDIOBJ>(heldOut)})
        CHECK_EQ(::GetObjectType(gone), 0);
    CHECK(!button.m_pictureIn.handle && !button.m_pictureIn.mask);
    CHECK(!button.m_pictureOut.handle && !button.m_pictureOut.mask);

    // The same for an out-picture that is no bitmap: the in-picture and its mask go too.
    HBITMAP in = MakePicture(8, 8, FaceColor);
    // Here the in-picture is good and the failure comes second, so this covers the clean-up after
    // part of the work is done.
    HBRUSH badOut = ::CreateSolidBrush(RGB(3, 2, 1));
    CHECK_EQ(button.SetPictures(in, kBlack, reinterpret_cast<HBITMAP>(badOut), kBlack), 1);
    CHECK_EQ(::GetObjectType(in), 0);
    CHECK_EQ(::GetObjectType(badOut), 0);
    CHECK(!button.m_pictureIn.handle && !button.m_pictureOut.handle);

    // No in-picture: an out-picture handed over is released, and the result is 0.
    HBITMAP orphan = MakePicture(8, 8, FaceColor);
    CHECK_EQ(button.SetPictures(nullptr, kBlack, orphan, kBlack), 0);
    CHECK_EQ(::GetObjectType(orphan), 0);

    // One bitmap given as both pictures is kept once, as the in-picture.
    HBITMAP both = MakePicture(8, 8, FaceColor);
    // Keeping the handle on both sides would give one bitmap two owners, and it would be deleted
    // twice.
    CHECK_EQ(button.SetPictures(both, kBlack, both, kBlack), 0);
    CHECK(button.m_pictureIn.handle == both);
    CHECK(!button.m_pictureOut.handle);
}

// The test picture of this program's resources (make_test_bitmap.py).
const COLORREF kResourcePixels[2][4] = {
    {RGB(255, 0, 255), RGB(200, 100, 3), RGB(255, 255, 255), RGB(0, 0, 1)},
    {RGB(10, 20, 30), RGB(255, 0, 255), RGB(255, 0, 0), RGB(0, 255, 0)},
};

// 0.587 G + 0.114 B + 0.299 R, integer part; magenta pixels keep their colour.
const COLORREF kGreyOfResource[2][4] = {
    {kMagenta, RGB(118, 118, 118), RGB(255, 255, 255), RGB(0, 0, 0)},
    {RGB(18, 18, 18), kMagenta, RGB(76, 76, 76), RGB(149, 149, 149)},
};
// Three quarters of each channel, rounded down.
const COLORREF kDarkOfResource[2][4] = {
    {kMagenta, RGB(150, 75, 2), RGB(191, 191, 191), RGB(0, 0, 0)},
    {RGB(7, 15, 22), kMagenta, RGB(191, 0, 0), RGB(0, 191, 0)},
};

// Runs both copy functions through one table, since they share a signature. For the pixel
// 200,100,3 the grey copy gives 59.8 + 58.7 + 0.342 = 118.842, stored as 118, and the darker copy
// gives 150, 75 and 2.25, stored as 150,75,2.
void TestGreyAndDarkCopies() {
    struct Case {
        const char* name;
        HBITMAP (*make)(HBITMAP, LONG, LONG, COLORREF);
        const COLORREF (*expected)[4];
    } cases[] = {{"grey copy", CPictureButton::MakeGreyPicture, kGreyOfResource},
                 {"darker copy", CPictureButton::MakeDarkPicture, kDarkOfResource}};
    for (const Case& c : cases) {
        g_test = c.name;
        HBITMAP picture = MakePicture(4, 2, [](int x, int y) { return kResourcePixels[y][x]; });
        HBITMAP copy = c.make(picture, 4, 2, kMagenta);
        // The result has to be a new bitmap, because the source is checked afterwards and both are
        // deleted separately.
        CHECK(copy != nullptr && copy != picture);
        if (copy) {
            Canvas canvas(copy);
            CHECK_PIXELS(canvas.dc, 4, 2, [&](int x, int y) { return c.expected[y][x]; });
            ::DeleteObject(copy);
        }
        {
            Canvas original(picture);  // untouched
            CHECK_PIXELS(original.dc, 4, 2, [](int x, int y) { return kResourcePixels[y][x]; });
        }
        ::DeleteObject(picture);
    }
}

// Goes the whole way from a resource to the stored pictures. MakeGreyPicture and MakeDarkPicture
// keep magenta, but what the button stores has been through the mask step too, so magenta is
// expected as black here.
void TestPicturesFromResources() {
    auto dialog = OpenDialog();
    TestButton& button = dialog->button;
    struct Case {
        int outId;
        const COLORREF (*expectedOut)[4];
    } cases[] = {{CPictureButton::kGreyCopy, kGreyOfResource}, {CPictureButton::kDarkCopy, kDarkOfResource}};
    for (const Case& c : cases) {
        // Picture 200 is 4 by 2 in this program's resources. The second round replaces the
        // pictures of the first, so it also runs the path where the button already holds some.
        CHECK_EQ(button.SetPicturesFromResources(200, kMagenta, c.outId, kMagenta), 0);
        CHECK_EQ(button.m_pictureIn.width, 4);
        CHECK_EQ(button.m_pictureIn.height, 2);
        CHECK(button.m_pictureOut.handle != nullptr);
        if (!button.m_pictureOut.handle) continue;
        CHECK_EQ(button.m_pictureOut.transparent, kMagenta);
        // The copy kept magenta where the picture had it: its own mask finds
        // exactly those pixels, and blackens them like the in-picture's.
        {
            Canvas out(button.m_pictureOut.handle);
            CHECK_PIXELS(out.dc, 4, 2, [&](int x, int y) {
                return c.expectedOut[y][x] == kMagenta ? kBlack : c.expectedOut[y][x];
            });
            Canvas outMask(button.m_pictureOut.mask);
            CHECK_PIXELS(outMask.dc, 4, 2, [](int x, int y) {
                return kResourcePixels[y][x] == kMagenta ? RGB(255, 255, 255) : kBlack;
            });
        }
        // Lives until the end of the round, so the stored bitmap is free again before the next
        // call replaces it.
        Canvas in(button.m_pictureIn.handle);
        CHECK_PIXELS(in.dc, 4, 2, [](int x, int y) {
            return kResourcePixels[y][x] == kMagenta ? kBlack : kResourcePixels[y][x];
        });
    }

    // A bitmap that does not load: no pictures, and still 0.
    CHECK_EQ(button.SetPicturesFromResources(201, kMagenta, 0, kMagenta), 0);
    // The loop left pictures in place, so this also shows that a failed load drops the ones held
    // before.
    CHECK(!button.m_pictureIn.handle && !button.m_pictureOut.handle);
}

// --- Pictures ----------------------------------------------------------------

void TestMask() {
    // The second row's colour does not occur in the picture, so its mask must come out entirely
    // black and the picture unchanged.
    struct Case {
        const char* name;
        COLORREF transparent;
    } cases[] = {{"with its transparent colour", kMagenta}, {"without it", RGB(7, 7, 7)}};
    for (const Case& c : cases) {
        g_test = c.name;
        HBITMAP picture = MakePicture(4, 2, [](int x, int y) { return kResourcePixels[y][x]; });
        // Has two results: it returns the mask, white where the picture has the transparent
        // colour, and it blackens those same pixels in the picture itself. Such a pair suits
        // drawing with AND and then OR: white keeps the background, and black adds nothing to it.
        HBITMAP mask = CPictureButton::MakePictureMask(picture, 4, 2, c.transparent);
        CHECK(mask != nullptr);
        if (!mask) continue;
        BITMAP description;
        ::GetObjectA(mask, sizeof description, &description);
        // One bit per pixel. In a new memory context the two values read back as plain black and
        // white, which is what the comparison below expects.
        CHECK_EQ(description.bmBitsPixel, 1);
        {
            Canvas maskCanvas(mask);
            CHECK_PIXELS(maskCanvas.dc, 4, 2, [&](int x, int y) {
                return kResourcePixels[y][x] == c.transparent ? RGB(255, 255, 255) : kBlack;
            });
            Canvas pictureCanvas(picture);
            CHECK_PIXELS(pictureCanvas.dc, 4, 2, [&](int x, int y) {
                return kResourcePixels[y][x] == c.transparent ? kBlack : kResourcePixels[y][x];
            });
        }
        ::DeleteObject(mask);
        ::DeleteObject(picture);
    }
}

// The factor is the share taken away: 0.25 turns 200,100,3 into 150, 75 and 2.25, cut to 2, and
// 1.0 gives black. The valid range excludes 0 and includes 1; outside it the colour comes back as
// it was.
void TestDimColor() {
    struct Case {
        COLORREF color;
        double factor;
        COLORREF expected;
    } cases[] = {
        {RGB(200, 100, 3), 0.25, RGB(150, 75, 2)},
        {RGB(255, 255, 255), 0.25, RGB(191, 191, 191)},
        {RGB(10, 20, 30), 1.0, RGB(0, 0, 0)},
        {RGB(10, 20, 30), 0.5, RGB(5, 10, 15)},
        {RGB(10, 20, 30), 0.0, RGB(10, 20, 30)},   // out of range: unchanged
        {RGB(10, 20, 30), 1.5, RGB(10, 20, 30)},
        {RGB(10, 20, 30), -0.25, RGB(10, 20, 30)},
    };
    for (const Case& c : cases) CHECK_EQ(CPictureButton::DimColor(c.color, c.factor), c.expected);
}

// --- Painting ----------------------------------------------------------------

void TestPaintInstallerSettings() {
    auto dialog = OpenDialog();
    TestButton& button = dialog->button;
    ApplyInstallerSettings(button, MakePicture(88, 28, FaceColor));
    RECT place;
    ::GetWindowRect(button.m_hWnd, &place);
    CHECK_EQ(place.right - place.left, 88);
    CHECK_EQ(place.bottom - place.top, 28);
    CHECK(button.GetWindowText() == "Install");

    // Opaque from 0,0 in the normal, focused and hovered states: no fill and
    // no title shows anywhere.
    for (UINT state : {0u, static_cast<UINT>(ODS_FOCUS)}) {
        for (bool hover : {false, true}) {
            // Set directly instead of through mouse messages, so this tests the painting alone.
            button.m_hover = hover;
            auto painted = Paint(button, state);
            CHECK_PIXELS(painted->dc(), 88, 28, FaceColor);
        }
    }
    // The presses below must get their look from ODS_SELECTED and not from a hover left over from
    // the loop.
    button.m_hover = false;

    // Pressed: moved by 1,1; the top row and left column show state colour 0.
    auto pressed = Paint(button, ODS_SELECTED | ODS_FOCUS);
    // Pixel 5,5 of the result is pixel 4,4 of the face. The face's last row and column fall
    // outside the button and are cut off.
    CHECK_PIXELS(pressed->dc(), 88, 28, [](int x, int y) {
        return x == 0 || y == 0 ? kBlack : FaceColor(x - 1, y - 1);
    });

    // After a system colour change, state colour 0 is the face colour again.
    button.SendMessage(WM_SYSCOLORCHANGE);
    auto afterChange = Paint(button, ODS_SELECTED);
    // The black set by ApplyInstallerSettings is gone, while the picture survives the colour
    // change and is still drawn with its shift.
    CHECK_EQ(::GetPixel(afterChange->dc(), 0, 0), ::GetSysColor(COLOR_BTNFACE));
    CHECK_EQ(::GetPixel(afterChange->dc(), 5, 5), FaceColor(4, 4));
}

void TestPaintTransparentPixels() {
    auto dialog = OpenDialog();
    TestButton& button = dialog->button;
    // A ring of magenta around the face: the fill shows through it.
    auto faceWithHoles = [](int x, int y) {
        // The ring is two pixels wide on every side: columns 0, 1, 86 and 87 and rows 0, 1, 26 and
        // 27.
        return x < 2 || y < 2 || x >= 86 || y >= 26 ? kMagenta : FaceColor(x, y);
    };
    // Three clearly different fills tell which state won: 0 for hover, 2 at rest, 4 for focus. The
    // last row of the table shows that hover goes before focus.
    button.SetStateColor(0, RGB(0, 0, 200), false);
    button.SetStateColor(2, RGB(0, 200, 0), false);
    button.SetStateColor(4, RGB(200, 0, 0), false);
    CHECK_EQ(button.SetPictures(MakePicture(88, 28, faceWithHoles), kMagenta, nullptr, kMagenta), 0);
    button.FitToPicture();
    button.ShowEdge(false, false);
    struct Case {
        UINT state;
        bool hover;
        COLORREF fill;
    } cases[] = {
        {0, false, RGB(0, 200, 0)},
        {ODS_FOCUS, false, RGB(200, 0, 0)},
        {0, true, RGB(0, 0, 200)},
        {ODS_FOCUS, true, RGB(0, 0, 200)},
    };
    for (const Case& c : cases) {
        button.m_hover = c.hover;
        auto painted = Paint(button, c.state);
        CHECK_PIXELS(painted->dc(), 88, 28, [&](int x, int y) {
            return faceWithHoles(x, y) == kMagenta ? c.fill : FaceColor(x, y);
        });
    }
}

// A flat button has an edge only while hovered or pressed, one pixel wide, and ShowEdge(false)
// removes it in both cases. The fill does not depend on the edge, so the rows with it switched off
// still expect colour 0.
void TestPaintFlatEdges() {
    auto dialog = OpenDialog();
    TestButton& button = dialog->button;
    ::SetWindowTextA(button.m_hWnd, "");  // the face alone
    button.SetStateColor(0, RGB(0, 0, 200), false);
    button.SetStateColor(2, RGB(0, 200, 0), false);
    // Read from the system at run time, so the expectations follow whatever colour scheme is
    // active.
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);
    const int w = 88, h = 28;
    // topLeft and bottomRight: the colours of the 3-D rectangle, or the fill for none.
    struct Case {
        const char* name;
        bool showEdge;
        bool hover;
        UINT state;
        COLORREF fill, topLeft, bottomRight;
    } cases[] = {
        {"raised on hover", true, true, 0, RGB(0, 0, 200), light, dark},
        {"sunken when pressed", true, false, ODS_SELECTED, RGB(0, 0, 200), dark, light},
        {"no edge at rest", true, false, 0, RGB(0, 200, 0), RGB(0, 200, 0), RGB(0, 200, 0)},
        {"edge off, hovered", false, true, 0, RGB(0, 0, 200), RGB(0, 0, 200), RGB(0, 0, 200)},
        {"edge off, pressed", false, false, ODS_SELECTED, RGB(0, 0, 200), RGB(0, 0, 200), RGB(0, 0, 200)},
    };
    for (const Case& c : cases) {
        g_test = c.name;
        button.ShowEdge(c.showEdge, false);
        button.m_hover = c.hover;
        auto painted = Paint(button, c.state, w, h);
        CHECK_PIXELS(painted->dc(), w, h, [&](int x, int y) {
            // Tested before the top and left, so the two shared corners, 87,0 and 0,27, belong to
            // the bottom and right colour.
            if (x == w - 1 || y == h - 1) return c.bottomRight;  // whole right column and bottom row
            if (x == 0 || y == 0) return c.topLeft;
            return c.fill;
        });
    }
    button.m_hover = false;
}

void TestPaintRaisedEdges() {
    auto dialog = OpenDialog();
    TestButton& button = dialog->button;
    ::SetWindowTextA(button.m_hWnd, "");
    // Written straight to the field to get the raised look with two lines on each side.
    button.m_flat = false;
    button.m_isDefault = false;  // the default button is framed like a focused one
    button.SetStateColor(0, RGB(0, 0, 200), false);
    button.SetStateColor(2, RGB(0, 200, 0), false);
    button.SetStateColor(4, RGB(200, 0, 0), false);
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF light = ::GetSysColor(COLOR_3DLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF darkShadow = ::GetSysColor(COLOR_3DDKSHADOW);
    const int w = 88, h = 28;
    // The four lines inside a w by h rectangle at its origin, later lines over earlier ones.
    auto raised = [&](int x, int y, int width, int height, COLORREF fill) {
        // The order of these tests decides the corners. In the 88 by 28 case 87,0 is dark shadow,
        // 86,0 is highlight, 86,1 is shadow and 1,1 is light.
        if (x == width - 1 || y == height - 1) return darkShadow;
        if (x == 0 || y == 0) return highlight;
        if (x == width - 2 || y == height - 2) return shadow;
        if (x == 1 || y == 1) return light;
        return fill;
    };

    g_test = "3-D edge at rest";
    auto rest = Paint(button, 0, w, h);
    CHECK_PIXELS(rest->dc(), w, h, [&](int x, int y) { return raised(x, y, w, h, RGB(0, 200, 0)); });

    g_test = "3-D edge, focused: a black frame around it";
    auto focused = Paint(button, ODS_FOCUS, w, h);
    CHECK_PIXELS(focused->dc(), w, h, [&](int x, int y) {
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return kBlack;
        // The black frame takes one pixel on each side, so the raised rectangle starts at 1,1 and
        // measures 86 by 26. Pixel 1,1 of the button is its 0,0 and must be highlight.
        return raised(x - 1, y - 1, w - 2, h - 2, RGB(200, 0, 0));
    });

    g_test = "3-D edge, pressed: a shadow frame";
    auto pressed = Paint(button, ODS_SELECTED, w, h);
    CHECK_PIXELS(pressed->dc(), w, h, [&](int x, int y) {
        return x == 0 || y == 0 || x == w - 1 || y == h - 1 ? shadow : RGB(0, 0, 200);
    });
}

// --- Placing the image -------------------------------------------------------

void TestPlaceImage() {
    // Checks the arithmetic without drawing anything. Centring halves the free space: (88 - 40) /
    // 2 = 24 and (28 - 20) / 2 = 4. For the 101 by 31 picture the halves of -13 and -3 are cut
    // towards zero, giving -6 and -1; rounding down would give -7 and -2.
    auto dialog = OpenDialog();
    TestButton& button = dialog->button;  // 88 by 28: the client width that alignment 2 reads
    struct Case {
        const char* name;
        // 0 puts the image left of the title, 1 above it, 2 right of it. Another value leaves the
        // image at the item's corner and the title rectangle whole.
        BYTE align;
        bool title;
        POINT margin;
        RECT item;
        LONG w, h;
        bool pressed;
        int pressStyle;
        bool checkMode;
        // In image only the left and top come from the picture; the right and bottom stay those of
        // the item, moved along by a press. titleAfter is what remains for the text: with the
        // image on the left it starts at 3 + 40 = 43, and with the image on the right it ends
        // where the image begins, at 88 - 40 - 3 = 45.
        RECT image, titleAfter;
    } cases[] = {
        {"left, no title", 0, false, {3, 3}, {0, 0, 88, 28}, 40, 20, false, 0, false,
         {24, 4, 88, 28}, {0, 0, 88, 28}},
        {"left, no title, wider picture", 0, false, {3, 3}, {0, 0, 88, 28}, 101, 31, false, 0, false,
         {-6, -1, 88, 28}, {0, 0, 88, 28}},
        {"left, title", 0, true, {3, 3}, {0, 0, 88, 28}, 40, 20, false, 0, false,
         {3, 4, 88, 28}, {43, 0, 88, 28}},
        {"left, title, picture fills the button", 0, true, {0, 0}, {0, 0, 88, 28}, 88, 28, false, 0,
         false, {0, 0, 88, 28}, {88, 0, 88, 28}},
        {"above, no title", 1, false, {3, 5}, {0, 2, 88, 30}, 40, 20, false, 0, false,
         {24, 6, 88, 30}, {0, 2, 88, 30}},
        {"above, title: top is the margin", 1, true, {3, 5}, {0, 2, 88, 30}, 40, 20, false, 0, false,
         {24, 5, 88, 30}, {0, 22, 88, 30}},
        {"right, no title: not centred vertically", 2, false, {3, 3}, {0, 0, 88, 28}, 40, 20, false, 0,
         false, {24, 0, 88, 28}, {0, 0, 88, 28}},
        {"right, title", 2, true, {3, 3}, {0, 0, 88, 28}, 40, 20, false, 0, false,
         {45, 4, 88, 28}, {3, 0, 45, 28}},
        {"other alignment", 3, true, {3, 3}, {0, 0, 88, 28}, 40, 20, false, 0, false,
         {0, 0, 88, 28}, {0, 0, 88, 28}},
        {"pressed, shift 1,1", 0, false, {3, 3}, {0, 0, 88, 28}, 40, 20, true, 0, false,
         {25, 5, 89, 29}, {0, 0, 88, 28}},
        {"pressed, shift 0,2", 0, false, {3, 3}, {0, 0, 88, 28}, 40, 20, true, 1, false,
         {24, 6, 88, 30}, {0, 0, 88, 28}},
        {"pressed in check mode: no shift", 0, false, {3, 3}, {0, 0, 88, 28}, 40, 20, true, 0, true,
         {24, 4, 88, 28}, {0, 0, 88, 28}},
    };
    for (const Case& c : cases) {
        g_test = c.name;
        // Every row writes all the settings that PlaceImage is tested with, so no row depends on
        // the one before it.
        button.m_imageAlign = c.align;
        button.m_imageMargin = c.margin;
        button.m_checkMode = c.checkMode;
        button.SetPressShift(c.pressStyle, false);
        // Starts as a copy of the item, because PlaceImage narrows this rectangle in place through
        // the pointer while returning the image's rectangle.
        RECT title = c.item;
        RECT image = button.PlaceImage(c.title, &c.item, &title, c.pressed, c.w, c.h);
        CHECK_EQ(image.left, c.image.left);
        CHECK_EQ(image.top, c.image.top);
        CHECK_EQ(image.right, c.image.right);
        CHECK_EQ(image.bottom, c.image.bottom);
        CHECK_EQ(title.left, c.titleAfter.left);
        CHECK_EQ(title.top, c.titleAfter.top);
        CHECK_EQ(title.right, c.titleAfter.right);
        CHECK_EQ(title.bottom, c.titleAfter.bottom);
    }
}

// --- Messages ----------------------------------------------------------------

// The cursor is parked away from every test window; each mouse message is
// then sent by the test alone, and UpdateWindow paints what it invalidated.
void ParkCursor() {
    ::SetCursorPos(790, 590);
    // Gives the mouse messages caused by the move time to be handled before the test opens its
    // dialog.
    Pump(400);
}

// UpdateWindow paints at once, but only when part of the window has been invalidated. A difference
// of 0 therefore means the message asked for no repaint, and 1 means it asked for one.
int PaintsAfter(TestButton& button, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    int before = button.paints;
    button.SendMessage(message, wParam, lParam);
    ::UpdateWindow(button.m_hWnd);
    return button.paints - before;
}

// The steps form one sequence: each starts from the hover state the step before it left, so they
// cannot be reordered or removed singly. The UpdateWindow before them uses up the repaint caused
// by the settings, which would otherwise count towards the first step.
void TestHoverRepaints() {
    ParkCursor();
    auto dialog = OpenDialog();
    TestButton& button = dialog->button;
    ApplyInstallerSettings(button, MakePicture(88, 28, FaceColor));
    ::UpdateWindow(button.m_hWnd);
    CHECK(!button.m_hover);

    struct Step {
        const char* name;
        UINT message;
        // Client coordinates packed into two words. 87,27 is the last pixel inside the button. -5
        // travels as 0xFFFB and has to be read back as a signed value, or the point would seem far
        // to the right instead of outside on the left.
        LPARAM at;
        bool hoverAfter;
        int paints;
    } steps[] = {
        {"entering", WM_MOUSEMOVE, MAKELPARAM(44, 14), true, 1},
        {"moving inside", WM_MOUSEMOVE, MAKELPARAM(10, 5), true, 0},
        {"moving inside again", WM_MOUSEMOVE, MAKELPARAM(87, 27), true, 0},
        {"leaving", WM_MOUSELEAVE, 0, false, 1},
        {"a second leave report", WM_MOUSELEAVE, 0, false, 0},
        {"entering again", WM_MOUSEMOVE, MAKELPARAM(44, 14), true, 1},
        {"a move found beside the button", WM_MOUSEMOVE, MAKELPARAM(-5, -5), false, 1},
        {"a move outside, not hovering", WM_MOUSEMOVE, MAKELPARAM(-5, -5), false, 0},
        {"entering once more", WM_MOUSEMOVE, MAKELPARAM(1, 1), true, 1},
        {"losing the focus", WM_KILLFOCUS, 0, false, 1},
        {"entering, then cancel mode", WM_MOUSEMOVE, MAKELPARAM(1, 1), true, 1},
        {"cancel mode", WM_CANCELMODE, 0, false, 1},
    };
    for (const Step& step : steps) {
        g_test = step.name;
        CHECK_EQ(PaintsAfter(button, step.message, 0, step.at), step.paints);
        CHECK_EQ(button.m_hover, step.hoverAfter);
    }
}

void TestDragOntoStartsNoHover() {
    ParkCursor();
    auto dialog = OpenDialog();
    TestButton& button = dialog->button;
    ApplyInstallerSettings(button, MakePicture(88, 28, FaceColor));
    ::UpdateWindow(button.m_hWnd);
    // MK_LBUTTON says the mouse button was already down when the pointer arrived, as in a drag
    // that began somewhere else.
    CHECK_EQ(PaintsAfter(button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(44, 14)), 0);
    CHECK(!button.m_hover);
    // Without the button held the same move starts it, and once hovering a
    // held button keeps the hover.
    CHECK_EQ(PaintsAfter(button, WM_MOUSEMOVE, 0, MAKELPARAM(44, 14)), 1);
    CHECK(button.m_hover);
    CHECK_EQ(PaintsAfter(button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 10)), 0);
    CHECK(button.m_hover);
}

void TestSetStyleKeepsOwnerDraw() {
    auto dialog = OpenDialog({{kButtonId, BS_PUSHBUTTON | WS_TABSTOP, L"Install"},
                              {kDefaultId, BS_DEFPUSHBUTTON | WS_TABSTOP, L"Default"}});
    TestButton& button = dialog->button;
    // The low bits of the style hold the button type. Attaching replaced BS_PUSHBUTTON with
    // BS_OWNERDRAW, so the original type survives only in m_isDefault and m_checkMode.
    CHECK_EQ(button.GetStyle() & 0x1F, BS_OWNERDRAW);
    CHECK(!button.m_checkMode);
    CHECK(dialog->defaultAtAttach);  // attached to a default push button

    // The first tab stop got the focus the way the dialog manager moves it:
    // the button is the default push button now, the other one no longer,
    // and Enter clicks it.
    CHECK(::GetFocus() == button.m_hWnd);
    CHECK(button.m_isDefault);
    CHECK(!dialog->defaultButton.m_isDefault);
    ::PostMessageA(button.m_hWnd, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    ::PostMessageA(button.m_hWnd, WM_KEYUP, VK_RETURN, 0xC01C0001);
    // The key messages are posted and not sent, because Enter becomes a click in the
    // pre-translation step, which only messages taken from the queue go through.
    Pump();
    CHECK_EQ(dialog->clicks, 1);

    // BS_CHECKBOX and BS_RADIOBUTTON neither set nor clear the default state; they keep what the
    // row before them left. The order of the rows is part of the test.
    struct Case {
        WPARAM style;
        bool isDefault;
    } cases[] = {{BS_DEFPUSHBUTTON, true}, {BS_CHECKBOX, true}, {BS_PUSHBUTTON, false},
                 {BS_RADIOBUTTON, false}, {BS_DEFPUSHBUTTON, true}};
    for (const Case& c : cases) {
        button.SendMessage(BM_SETSTYLE, c.style, TRUE);
        CHECK_EQ(button.GetStyle() & 0x1F, BS_OWNERDRAW);
        CHECK_EQ(button.m_isDefault, c.isDefault);
        // The dialog manager asks this to find the default button. An owner-drawn button has lost
        // the type that would answer it, so the answer has to come from m_isDefault, with exactly
        // one of the two flags set.
        LRESULT code = button.SendMessage(WM_GETDLGCODE);
        CHECK_EQ((code & DLGC_DEFPUSHBUTTON) != 0, c.isDefault);
        CHECK_EQ((code & DLGC_UNDEFPUSHBUTTON) != 0, !c.isDefault);
    }

    // Moving the focus away and back does the same.
    ::SendMessageA(dialog->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dialog->defaultButton.m_hWnd), TRUE);
    Pump();
    CHECK(!button.m_isDefault);
    ::SendMessageA(dialog->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button.m_hWnd), TRUE);
    Pump();
    CHECK(::GetFocus() == button.m_hWnd);
    CHECK(button.m_isDefault);
    // Enter has clicked once already, so the count starts again for the second round.
    dialog->clicks = 0;
    ::PostMessageA(button.m_hWnd, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    ::PostMessageA(button.m_hWnd, WM_KEYUP, VK_RETURN, 0xC01C0001);
    Pump();
    CHECK_EQ(dialog->clicks, 1);
}

// Windows sends WM_LBUTTONDBLCLK in place of the second WM_LBUTTONDOWN, so a real double click is
// one call with false followed by one with true.
void PostClickPair(HWND hwnd, bool doubleClick) {
    LPARAM at = MAKELPARAM(44, 14);
    ::PostMessageA(hwnd, doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageA(hwnd, WM_LBUTTONUP, 0, at);
}

void TestDoubleClickGivesTwoClicks() {
    auto dialog = OpenDialog();
    TestButton& button = dialog->button;
    ApplyInstallerSettings(button, MakePicture(88, 28, FaceColor));
    Pump();

    // Through the program's message loop: the second press is a press.
    PostClickPair(button.m_hWnd, false);
    // Two clicks and no double-click notice are expected, so the second press must have reached
    // the button as an ordinary press, changed on its way through the loop.
    PostClickPair(button.m_hWnd, true);
    Pump();
    CHECK_EQ(dialog->clicks, 2);
    CHECK_EQ(dialog->doubleClicks, 0);
    CHECK(::GetFocus() == button.m_hWnd);  // the click reaction took the focus

    // Straight to the window, past the loop: the system's own answer.
    dialog->clicks = 0;
    // SendMessage skips the queue and with it the pre-translation. The same four messages now give
    // one click and one double-click notice, which shows that the difference is made in the loop
    // and not in the window procedure.
    LPARAM at = MAKELPARAM(44, 14);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    button.SendMessage(WM_LBUTTONUP, 0, at);
    button.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    button.SendMessage(WM_LBUTTONUP, 0, at);
    Pump();
    CHECK_EQ(dialog->clicks, 1);
    CHECK_EQ(dialog->doubleClicks, 1);

    // The loop made the tooltip; a popup made for a child is owned by the
    // child's top-level window.
    CHECK(button.m_tip.m_hWnd != nullptr);
    CHECK(::GetWindow(button.m_tip.m_hWnd, GW_OWNER) == dialog->m_hWnd);
}

void TestCheckMode() {
    auto dialog = OpenDialog({{kButtonId, BS_PUSHBUTTON | WS_TABSTOP, L"Install"},
                              {kCheckId, BS_AUTOCHECKBOX | WS_TABSTOP, L"Check"}});
    // The template asks for BS_AUTOCHECKBOX, but attaching turns the type into owner-draw. The
    // system then no longer keeps a check state, and the button has to do so itself.
    TestButton& check = dialog->checkButton;
    TestButton& plain = dialog->button;
    CHECK(check.m_checkMode);
    CHECK_EQ(check.GetStyle() & 0x1F, BS_OWNERDRAW);

    struct Case {
        // By message, 1 and 2 count as checked, while 0 and 3 count as unchecked. The plain button
        // accepts the same messages and keeps answering 0.
        WPARAM value;
        int expected;
    } cases[] = {{2, 1}, {0, 0}, {1, 1}, {3, 0}, {BST_CHECKED, 1}};
    for (const Case& c : cases) {
        CHECK_EQ(check.SendMessage(BM_SETCHECK, c.value), 0);
        CHECK_EQ(check.SendMessage(BM_GETCHECK), c.expected);
        CHECK_EQ(plain.SendMessage(BM_SETCHECK, c.value), 0);
        CHECK_EQ(plain.SendMessage(BM_GETCHECK), 0);
    }
    // A click toggles it; checked, it is drawn pressed (at rest the face shows the fill).
    check.SendMessage(BM_SETCHECK, 0);
    check.SendMessage(BM_CLICK);
    Pump();
    CHECK_EQ(check.IsChecked(), 1);
    check.SendMessage(BM_CLICK);
    Pump();
    CHECK_EQ(check.IsChecked(), 0);
    // Called directly, a value such as 5 counts as checked and is stored as 1, unlike the message
    // with 3 above.
    check.SetChecked(5, false);
    CHECK_EQ(check.IsChecked(), 1);
    ::SetWindowTextA(check.m_hWnd, "");
    check.SetStateColor(0, RGB(0, 0, 200), false);
    check.SetStateColor(2, RGB(0, 200, 0), false);
    check.ShowEdge(false, false);
    // The item state passed is 0, neither pressed nor focused, so the colour 0 found below can
    // come only from the check mark.
    auto painted = Paint(check, 0);
    CHECK_EQ(::GetPixel(painted->dc(), 10, 10), RGB(0, 0, 200));
}

// --- Handles -----------------------------------------------------------------

struct HeldHandles {
    std::vector<HGDIOBJ> objects;
    HWND tip = nullptr;

    // Called twice per cycle: once after the pictures are set and once after the loop has made the
    // tooltip. The second call adds the same objects again, which does no harm because AllGone
    // only asks whether they still exist.
    void Take(const TestButton& button) {
        for (HGDIOBJ h : {static_cast<HGDIOBJ>(button.m_pictureIn.handle),
                          static_cast<HGDIOBJ>(button.m_pictureIn.mask),
                          static_cast<HGDIOBJ>(button.m_pictureOut.handle),
                          static_cast<HGDIOBJ>(button.m_pictureOut.mask)})
            if (h) objects.push_back(h);
        if (button.m_tip.m_hWnd) tip = button.m_tip.m_hWnd;
    }
    // To be asked after the dialog is gone. It relies on GetObjectType giving 0 for a deleted
    // object and IsWindow giving FALSE for a destroyed window.
    bool AllGone() const {
        for (HGDIOBJ h : objects)
            if (::GetObjectType(h) != 0) return false;
        return !tip || !::IsWindow(tip);
    }
};

// The cycle number picks the variant: modulo 4 the kind of out-picture, modulo 3 the painted
// state, modulo 2 both the hover and the way of closing. The combinations repeat after 12 cycles,
// so 60 cycles run each of them five times.
void TestNoHandleOutlivesTheButton() {
    for (int cycle = 0; cycle < 60; ++cycle) {
        HeldHandles held;
        std::vector<HGDIOBJ> handedOver;
        {
            auto dialog = OpenDialog();
            TestButton& button = dialog->button;
            // A failing call first: whatever it was handed is gone right away.
            HBRUSH brush = ::CreateSolidBrush(RGB(cycle, 0, 0));
            HBITMAP out = MakePicture(8, 8, FaceColor);
            CHECK_EQ(button.SetPictures(reinterpret_cast<HBITMAP>(brush), kBlack, out, kBlack), 1);
            CHECK_EQ(::GetObjectType(brush), 0);
            CHECK_EQ(::GetObjectType(out), 0);

            // Then pictures of every kind, a paint and the message loop's tooltip.
            INT_PTR outKinds[] = {0, CPictureButton::kGreyCopy, CPictureButton::kDarkCopy, 1};
            // 0 means no out-picture and 1 a separate bitmap made here. The other two ask for a
            // copy of the in-picture, passed as a marker in the place of a handle.
            INT_PTR kind = outKinds[cycle % 4];
            HBITMAP outPicture = kind == 1   ? MakePicture(88, 28, FaceColor)
                                 : kind == 0 ? nullptr
                                             : CPictureButton::Marker(kind);
            CHECK_EQ(button.SetPictures(MakePicture(88, 28, FaceColor), kBlack, outPicture, kBlack), 0);
            held.Take(button);
            // A picture and its mask make two objects, or four with an out-picture. This must run
            // before the second Take, which adds to the same list.
            CHECK(held.objects.size() == (kind == 0 ? 2u : 4u));
            button.Invalidate();
            ::UpdateWindow(button.m_hWnd);
            button.m_hover = cycle % 2 != 0;
            Paint(button, cycle % 3 ? ODS_SELECTED : 0);
            ::PostMessageA(button.m_hWnd, WM_NULL, 0, 0);  // through the loop: the tooltip
            Pump(20);
            held.Take(button);
            CHECK(held.tip != nullptr);
            // Half the cycles end the way the installer does (window first,
            // then the objects), half with the objects while the windows live.
            if (cycle % 2) dialog->DestroyWindow();
        }
        // The inner block has ended, so the dialog and its buttons are destroyed by now, whether
        // or not the window was closed first.
        CHECK(held.AllGone());
    }
}

// --- The framework under the button ------------------------------------------

void TestDialogIsCentred() {
    auto dialog = OpenDialog();
    RECT work, window;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(dialog->m_hWnd, &window);
    int width = window.right - window.left, height = window.bottom - window.top;
    // Halves are cut separately, and the order matters for odd sizes: in a work area from 0 to
    // 800, a width of 301 gives 400 - 150 = 250, while (800 - 301) / 2 would give 249.
    CHECK_EQ(window.left, (work.left + work.right) / 2 - width / 2);
    CHECK_EQ(window.top, (work.top + work.bottom) / 2 - height / 2);
    CHECK(CWnd::FromHandle(dialog->m_hWnd) == dialog.get());
    CHECK(CWnd::FromHandle(dialog->button.m_hWnd) == &dialog->button);
    CHECK(dialog->IsKindOf(RUNTIME_CLASS(CDialog)));
    CHECK(!dialog->button.IsKindOf(RUNTIME_CLASS(CDialog)));
    CHECK(dialog->button.IsKindOf(RUNTIME_CLASS(CButton)));
}

void TestCtlColorIsHollow() {
    auto dialog = OpenDialog();
    HDC dc = ::GetDC(dialog->button.m_hWnd);
    // Sends the question a button asks its parent before painting. With the null brush as the
    // answer nothing is filled behind the button. Stock objects have a fixed handle, so comparing
    // handles is enough.
    LRESULT brush = ::SendMessageA(dialog->m_hWnd, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                   reinterpret_cast<LPARAM>(dialog->button.m_hWnd));
    ::ReleaseDC(dialog->button.m_hWnd, dc);
    CHECK(reinterpret_cast<HGDIOBJ>(brush) == ::GetStockObject(NULL_BRUSH));
}

// --- Show mode, for screenshots ----------------------------------------------

// The installer's face drawn in code: a green pitch with "Install" in white.
HBITMAP MakeShowFace() {
    // Squares of 11 by 7 pixels give 8 columns and 4 rows. Neither green is pure black, so no part
    // of the pattern becomes transparent under the installer's settings.
    HBITMAP face = MakePicture(88, 28, [](int x, int y) {
        return (x / 11 + y / 7) % 2 ? RGB(40, 140, 60) : RGB(50, 160, 70);
    });
    Canvas canvas(face);
    ::SetBkMode(canvas.dc, TRANSPARENT);
    ::SetTextColor(canvas.dc, RGB(255, 255, 255));
    RECT all = {0, 0, 88, 28};
    ::DrawTextA(canvas.dc, "Install", -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return face;
}

int Show() {
    auto dialog = OpenDialog();
    if (!dialog) return 1;
    ApplyInstallerSettings(dialog->button, MakeShowFace());
    ::SetWindowPos(dialog->button.m_hWnd, nullptr, 95, 89, 0, 0, SWP_NOSIZE | SWP_NOOWNERZORDER);
    RECT r;
    ::GetWindowRect(dialog->button.m_hWnd, &r);
    std::printf("button %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    // The program goes on running after this line. Output into a pipe is buffered, so without the
    // flush a script waiting for the rectangle would not see it until the window closes.
    std::fflush(stdout);
    MSG msg;
    // Three things end the loop: the dialog has lost its window, the window is hidden, or
    // GetMessage returns 0 for a quit message or -1 for an error. The window is tested first, so
    // the loop does not wait for a message once it is gone.
    while (dialog->m_hWnd && ::IsWindowVisible(dialog->m_hWnd) && ::GetMessageA(&msg, nullptr, 0, 0) > 0)
        CWnd::TranslateAndDispatch(&msg);
    return 0;
}

// Looks up the window by its exact caption and then the control by its number, so it works on
// another process too. Returns 1 and prints nothing when either is not found.
int Locate(const char* caption) {
    HWND window = ::FindWindowA(nullptr, caption);
    HWND button = window ? ::GetDlgItem(window, kButtonId) : nullptr;
    if (!button) return 1;
    RECT r;
    ::GetWindowRect(button, &r);
    std::printf("button %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Registers the common control classes, the tooltip's among them, before any button can ask
    // for one.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    if (argc > 1 && std::strcmp(argv[1], "--show") == 0) return Show();
    // Needs the caption as a further argument. Without it the program goes on and runs the tests.
    if (argc > 2 && std::strcmp(argv[1], "--locate") == 0) return Locate(argv[2]);

    struct Test {
        const char* name;
        void (*run)();
    } tests[] = {
        {"state colour codes", TestStateColorCodes},
        {"press shift codes", TestPressShiftCodes},
        {"edge and check codes", TestEdgeAndCheckCodes},
        {"no bitmap releases everything", TestNoBitmapReleasesEverything},
        {"grey and darker copies", TestGreyAndDarkCopies},
        {"pictures from resources", TestPicturesFromResources},
        {"mask", TestMask},
        {"dim colour", TestDimColor},
        {"paint with the installer's settings", TestPaintInstallerSettings},
        {"paint through transparent pixels", TestPaintTransparentPixels},
        {"paint flat edges", TestPaintFlatEdges},
        {"paint 3-D edges", TestPaintRaisedEdges},
        {"place image", TestPlaceImage},
        {"hover repaints", TestHoverRepaints},
        {"drag onto starts no hover", TestDragOntoStartsNoHover},
        {"BM_SETSTYLE keeps owner-draw", TestSetStyleKeepsOwnerDraw},
        {"double click gives two clicks", TestDoubleClickGivesTwoClicks},
        {"check mode", TestCheckMode},
        {"no handle outlives the button", TestNoHandleOutlivesTheButton},
        {"dialog is centred", TestDialogIsCentred},
        {"colour query is hollow", TestCtlColorIsHollow},
    };
    // Runs the tests one after another in this process, in table order. A test counts as failed
    // when the global counter has grown during its run. The flush after each result keeps the
    // finished lines visible if a later test crashes.
    for (const Test& test : tests) {
        g_test = test.name;
        int before = g_failures;
        test.run();
        std::printf("%s %s\n", g_failures == before ? "ok    " : "FAILED", test.name);
        std::fflush(stdout);
    }
    std::printf("%d failure(s)\n", g_failures);
    // Any number of failures becomes exit code 1; the count itself is only printed.
    return g_failures ? 1 : 0;
}
