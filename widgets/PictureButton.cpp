/*
 * Draws an owner-drawn button with a picture or icon, a title, hover and press effects, and an
 * optional check state, menu or link. PreSubclassWindow turns an ordinary button into an
 * owner-drawn one, and SetPictures takes over bitmaps and prepares the masks needed to paint them
 * transparently. The input handlers change shared state such as m_hover, m_checked and m_menuOpen
 * and then request a repaint. DrawItem combines that state with the system's item flags and paints
 * background, edge, image and title in that order, because placing the image also decides how much
 * room the title has left.
 */
#include "widgets/PictureButton.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>

namespace {

// The button kind: the low 5 bits of a button's style (BS_PUSHBUTTON,
// BS_DEFPUSHBUTTON, BS_OWNERDRAW, the check-box kinds ...).
constexpr DWORD kKindBits = 0x1F;

// A solid one-pixel-high or -wide run, or any rectangle, in one colour.
void FillSolid(HDC dc, int x, int y, int width, int height, COLORREF color) {
    RECT rect = {x, y, x + width, y + height};
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

// The top row without its rightmost pixel and the left column without its
// lowest pixel in topLeft; the whole right column and bottom row in bottomRight.
void Draw3dRect(HDC dc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight) {
    // For a 10 by 5 rectangle at the origin, topLeft covers x 0 to 8 of row 0 and y 0 to 3 of
    // column 0. The top right and bottom left corner pixels therefore belong to bottomRight.
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    FillSolid(dc, rect.left, rect.top, width - 1, 1, topLeft);
    FillSolid(dc, rect.left, rect.top, 1, height - 1, topLeft);
    FillSolid(dc, rect.right - 1, rect.top, 1, height, bottomRight);
    FillSolid(dc, rect.left, rect.bottom - 1, width, 1, bottomRight);
}

// A solid line through three points; LineTo stops short of each end point.
void DrawPolyline3(HDC dc, int color, POINT a, POINT b, POINT c) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(color));
    // The old pen is kept so that it can go back into the DC before the new one is deleted; GDI
    // does not properly delete a pen that is still selected.
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    ::MoveToEx(dc, a.x, a.y, nullptr);
    ::LineTo(dc, b.x, b.y);
    ::LineTo(dc, c.x, c.y);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

// The value rounded to a double. The x87 unit of a 32-bit build keeps
// intermediate results in 80 bits, where 0.587 * 255 + 0.114 * 255 +
// 0.299 * 255 falls just short of 255; rounding every step as a double does
// gives the colours that double arithmetic defines.
double AsDouble(double value) {
    // The volatile store forces the value out to memory, which is where the extra x87 bits are
    // dropped; a plain local could stay in a register at full width.
    volatile double stored = value;
    return stored;
}

// The type is checked first because GetObject fills a different structure for other kinds of GDI
// object. On failure the two outputs are left untouched.
bool ReadBitmapSize(HBITMAP bitmap, LONG* widthOut, LONG* heightOut) {
    BITMAP description;
    if (!bitmap || ::GetObjectType(bitmap) != OBJ_BITMAP ||
        ::GetObjectA(bitmap, sizeof description, &description) != sizeof description)
        return false;
    *widthOut = description.bmWidth;
    *heightOut = description.bmHeight;
    return true;
}

// A copy of `picture` with every pixel other than `transparent` mapped by
// `convert`: one read and one write per pixel, rows from the top.
template <class Convert>
HBITMAP MakeMappedCopy(HBITMAP picture, LONG width, LONG height, COLORREF transparent,
                       Convert convert) {
    // The result belongs to the caller and is null if a DC or the bitmap cannot be created. The
    // picture must not be selected into another DC, since GDI allows a bitmap in one DC at a time.
    HDC screen = ::GetDC(nullptr);
    if (!screen) return nullptr;
    HDC sourceDC = ::CreateCompatibleDC(screen);
    HDC targetDC = ::CreateCompatibleDC(screen);
    HBITMAP copy = sourceDC && targetDC ? ::CreateCompatibleBitmap(screen, width, height) : nullptr;
    if (copy) {
        HGDIOBJ oldSource = ::SelectObject(sourceDC, picture);
        HGDIOBJ oldTarget = ::SelectObject(targetDC, copy);
        for (LONG y = 0; y < height; ++y) {
            for (LONG x = 0; x < width; ++x) {
                COLORREF pixel = ::GetPixel(sourceDC, x, y);
                ::SetPixel(targetDC, x, y, pixel == transparent ? pixel : convert(pixel));
            }
        }
        ::SelectObject(sourceDC, oldSource);
        ::SelectObject(targetDC, oldTarget);
    }
    // Reached on success and on failure alike, so either DC may be null here. On success both
    // bitmaps have already been selected out, which leaves the copy free for use in other DCs.
    if (targetDC) ::DeleteDC(targetDC);
    if (sourceDC) ::DeleteDC(sourceDC);
    ::ReleaseDC(nullptr, screen);
    return copy;
}

}  // namespace

CPictureButton::CPictureButton() {
    // With false the picture records are only reset and no handle is destroyed, as the button owns
    // none yet. The two calls below pass false to skip repainting, since no window is attached
    // during construction.
    ReleasePictures(false);
    SetPressShift(0, false);
    ResetStateColors(false);
    std::memset(m_link, 0, sizeof m_link);
}

// The button owns its pictures, cursor, menu and background copy and destroys them here. The cache
// DC gets its original bitmap back first, because a bitmap cannot be deleted while it is selected.
CPictureButton::~CPictureButton() {
    if (m_bgCacheDC && m_bgCacheOld) ::SelectObject(m_bgCacheDC, m_bgCacheOld);
    ReleasePictures(true);
    if (m_cursor) ::DestroyCursor(m_cursor);
    if (m_menu) ::DestroyMenu(m_menu);
    if (m_bgCacheBitmap) ::DeleteObject(m_bgCacheBitmap);
    if (m_bgCacheDC) ::DeleteDC(m_bgCacheDC);
    m_tip.DestroyWindow();
}

// --- Attaching ---------------------------------------------------------------

void CPictureButton::PreSubclassWindow() {
    // The original kind has to be read before the style is rewritten below: BS_OWNERDRAW replaces
    // the kind bits, so from then on only m_checkMode and m_isDefault remember what the button
    // was.
    DWORD kind = GetStyle() & 0xFF;
    DWORD type = kind & kKindBits;
    // The check-box kinds of button (BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE,
    // BS_AUTO3STATE) all have the bit of value 2.
    if (kind & 2) m_checkMode = true;
    if (type == BS_DEFPUSHBUTTON) m_isDefault = true;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>((GetStyle() & ~kKindBits) | BS_OWNERDRAW));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// --- Operations --------------------------------------------------------------

bool CPictureButton::IsMarker(HBITMAP picture) {
    // kDarkCopy and kGreyCopy travel in an HBITMAP parameter but are requests, not GDI handles, so
    // they must be told apart before a handle is used or deleted.
    INT_PTR value = reinterpret_cast<INT_PTR>(picture);
    return value == kDarkCopy || value == kGreyCopy;
}

// Disposes of an out-picture that SetPictures has accepted but not yet stored in m_pictureOut;
// once it is stored there, ReleasePictures takes care of it.
void CPictureButton::ReleaseHandedOver(HBITMAP picture) {
    if (picture && !IsMarker(picture)) ::DeleteObject(picture);
}

int CPictureButton::SetPictures(HBITMAP inPicture, COLORREF inTransparent, HBITMAP outPicture,
                                COLORREF outTransparent) {
    // Both bitmaps belong to the button from this call on, and every failing path below deletes
    // them, so the caller must not use or delete them afterwards. The old pictures go first, so a
    // bitmap the button already holds must not be passed in again.
    ReleasePictures(true);
    // One bitmap in both places would be released twice; the in-picture
    // serves in every state anyway.
    if (outPicture == inPicture) outPicture = nullptr;

    // A null in-picture removes the pictures: the old ones are already gone, and an out-picture is
    // discarded because it is never shown without an in-picture.
    if (!inPicture) {
        ReleaseHandedOver(outPicture);
        Repaint(true);
        return kPictureOk;
    }

    // The handle is stored before it is checked, so that ReleasePictures deletes it if a later
    // step fails.
    m_pictureIn.handle = inPicture;
    m_pictureIn.transparent = inTransparent;
    if (!ReadBitmapSize(inPicture, &m_pictureIn.width, &m_pictureIn.height)) {
        ReleasePictures(true);
        ReleaseHandedOver(outPicture);
        return kPictureNoBitmap;
    }

    // Before the mask is made: making it blackens the in-picture's transparent pixels.
    INT_PTR marker = reinterpret_cast<INT_PTR>(outPicture);
    if (marker == kDarkCopy || marker == kGreyCopy) {
        // The generated copy is owned like a bitmap that was handed in. If it cannot be made,
        // outPicture becomes null and the in-picture is shown in every state, without an error
        // code.
        outPicture = marker == kDarkCopy
                         ? MakeDarkPicture(inPicture, m_pictureIn.width, m_pictureIn.height, inTransparent)
                         : MakeGreyPicture(inPicture, m_pictureIn.width, m_pictureIn.height, inTransparent);
        // The copy leaves pixels of the in-picture's transparent colour unchanged, so its mask has
        // to be made with that same colour, whatever the caller passed for the out-picture.
        outTransparent = inTransparent;
    }

    m_pictureIn.mask = MakePictureMask(inPicture, m_pictureIn.width, m_pictureIn.height, inTransparent);
    if (!m_pictureIn.mask) {
        ReleasePictures(true);
        ReleaseHandedOver(outPicture);
        return kPictureNoMask;
    }

    // The out-picture may differ in size from the in-picture. A failure here drops both, so the
    // button never keeps an in-picture from a call that returned an error.
    if (outPicture) {
        m_pictureOut.handle = outPicture;
        m_pictureOut.transparent = outTransparent;
        if (!ReadBitmapSize(outPicture, &m_pictureOut.width, &m_pictureOut.height)) {
            ReleasePictures(true);
            return kPictureNoBitmap;
        }
        m_pictureOut.mask =
            MakePictureMask(outPicture, m_pictureOut.width, m_pictureOut.height, outTransparent);
        if (!m_pictureOut.mask) {
            ReleasePictures(true);
            return kPictureNoMask;
        }
    }

    Repaint(true);
    return kPictureOk;
}

int CPictureButton::SetPicturesFromResources(int inId, COLORREF inTransparent, int outId,
                                             COLORREF outTransparent) {
    // Loads from the program's executable, not from a DLL that may contain this code. Sizes of 0
    // without LR_DEFAULTSIZE keep the resource's own size, and without LR_SHARED the bitmap is
    // private, so the button may delete it.
    auto load = [](int id) {
        return static_cast<HBITMAP>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id),
                                                 IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    };
    HBITMAP inPicture = load(inId);
    HBITMAP outPicture = nullptr;
    // The marker values share the id parameter with real resources, so they are tested before
    // anything is loaded; an outId of 0 means no out-picture.
    if (outId == kDarkCopy || outId == kGreyCopy)
        outPicture = Marker(outId);
    else if (outId != 0)
        outPicture = load(outId);
    return SetPictures(inPicture, inTransparent, outPicture, outTransparent);
}

int CPictureButton::SetStateColor(BYTE index, COLORREF color, bool repaint) {
    // BYTE is unsigned, so this single comparison covers the whole range of bad indexes. A
    // rejected index changes nothing and causes no repaint.
    if (index >= kColorCount) return kPictureBadColorIndex;
    m_colors[index] = color;
    Repaint(repaint);
    return kPictureOk;
}

// Also discards colours set through SetStateColor: all three fills become the button face colour
// and all three titles the button text colour.
int CPictureButton::ResetStateColors(bool repaint) {
    COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    m_colors[kFillIn] = m_colors[kFillOut] = m_colors[kFillFocus] = face;
    m_colors[kTitleIn] = m_colors[kTitleOut] = m_colors[kTitleFocus] = text;
    Repaint(repaint);
    return kPictureOk;
}

int CPictureButton::ShowEdge(bool show, bool repaint) {
    m_showEdge = show;
    Repaint(repaint);
    return kPictureOk;
}

void CPictureButton::FitToPicture() {
    LONG width, height;
    // An icon takes precedence over a bitmap. With neither, the size and the margin both stay as
    // they are.
    if (m_iconIn.handle) {
        width = static_cast<LONG>(m_iconIn.width);
        height = static_cast<LONG>(m_iconIn.height);
    } else if (m_pictureIn.handle) {
        width = m_pictureIn.width;
        height = m_pictureIn.height;
    } else {
        return;
    }
    // The window becomes exactly as large as the image, so a remaining margin would push the image
    // partly out of it. SWP_NOREDRAW below leaves any repainting to the caller.
    m_imageMargin = {0, 0};
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

// Style 0 moves the pressed image and title one pixel right and one down, style 1 two pixels
// straight down. An unknown style keeps the current shift and does not repaint.
int CPictureButton::SetPressShift(int style, bool repaint) {
    switch (style) {
    case 0: m_pressShift = {1, 1}; break;
    case 1: m_pressShift = {0, 2}; break;
    default: return kPictureBadPressStyle;
    }
    Repaint(repaint);
    return kPictureOk;
}

int CPictureButton::SetChecked(int value, bool repaint) {
    // Without check mode the call does nothing and still reports success, so callers need not know
    // the button's kind. Any nonzero value is stored as 1.
    if (!m_checkMode) return kPictureOk;
    m_checked = value != 0 ? 1 : 0;
    Repaint(repaint);
    return kPictureOk;
}

// With destroy false the handles are forgotten but not deleted, which only suits records that own
// nothing. Resetting the records afterwards keeps a second call from deleting the same handles
// again.
void CPictureButton::ReleasePictures(bool destroy) {
    if (destroy) {
        if (m_iconIn.handle) ::DestroyIcon(m_iconIn.handle);
        if (m_iconOut.handle) ::DestroyIcon(m_iconOut.handle);
        if (m_pictureIn.handle) ::DeleteObject(m_pictureIn.handle);
        if (m_pictureOut.handle) ::DeleteObject(m_pictureOut.handle);
        if (m_pictureIn.mask) ::DeleteObject(m_pictureIn.mask);
        if (m_pictureOut.mask) ::DeleteObject(m_pictureOut.mask);
    }
    m_iconIn = {};
    m_iconOut = {};
    m_pictureIn = {};
    m_pictureOut = {};
}

// --- Pictures ----------------------------------------------------------------

HBITMAP CPictureButton::MakePictureMask(HBITMAP picture, LONG width, LONG height,
                                        COLORREF transparent) {
    // Returns a one-bit mask with 1 for transparent and 0 for opaque pixels, and changes the
    // picture itself by blackening its transparent pixels. PaintPicture needs both: AND with the
    // mask clears the opaque area, then OR adds the picture, where black leaves the background
    // alone. Anything that reads the original colours must run before this.
    HBITMAP mask = ::CreateBitmap(width, height, 1, 1, nullptr);
    if (!mask) return nullptr;
    HDC pictureDC = ::CreateCompatibleDC(nullptr);
    HDC maskDC = ::CreateCompatibleDC(nullptr);
    if (!pictureDC || !maskDC) {
        if (pictureDC) ::DeleteDC(pictureDC);
        if (maskDC) ::DeleteDC(maskDC);
        ::DeleteObject(mask);
        return nullptr;
    }
    HGDIOBJ oldPicture = ::SelectObject(pictureDC, picture);
    HGDIOBJ oldMask = ::SelectObject(maskDC, mask);

    // Colour to one bit: pixels of the source's background colour become 1.
    ::SetBkColor(pictureDC, transparent);
    ::BitBlt(maskDC, 0, 0, width, height, pictureDC, 0, 0, SRCCOPY);
    // One bit to colour: 0 bits take the text colour, 1 bits the background
    // colour. With 1 read as black, AND blackens the transparent pixels.
    ::SetTextColor(pictureDC, RGB(255, 255, 255));
    ::SetBkColor(pictureDC, RGB(0, 0, 0));
    ::BitBlt(pictureDC, 0, 0, width, height, maskDC, 0, 0, SRCAND);

    ::SelectObject(maskDC, oldMask);
    ::SelectObject(pictureDC, oldPicture);
    ::DeleteDC(maskDC);
    ::DeleteDC(pictureDC);
    return mask;
}

HBITMAP CPictureButton::MakeGreyPicture(HBITMAP picture, LONG width, LONG height,
                                        COLORREF transparent) {
    return MakeMappedCopy(picture, width, height, transparent, [](COLORREF pixel) {
        // The weighted sum is cut down, not rounded: pure red gives 0.299 * 255 = 76.245 and so
        // grey 76, pure green 149.685 and so 149.
        double luma = AsDouble(AsDouble(AsDouble(0.587 * GetGValue(pixel)) +
                                        AsDouble(0.114 * GetBValue(pixel))) +
                               AsDouble(0.299 * GetRValue(pixel)));
        BYTE grey = static_cast<BYTE>(static_cast<unsigned>(luma) & 0xFF);
        return RGB(grey, grey, grey);
    });
}

HBITMAP CPictureButton::MakeDarkPicture(HBITMAP picture, LONG width, LONG height,
                                        COLORREF transparent) {
    return MakeMappedCopy(picture, width, height, transparent,
                          [](COLORREF pixel) { return DimColor(pixel, 0.25); });
}

COLORREF CPictureButton::DimColor(COLORREF color, double factor) {
    // A factor outside the range above 0 up to 1 returns the colour unchanged; the negated test
    // catches NaN as well.
    if (!(factor > 0.0 && factor <= 1.0)) return color;
    // Takes the given share away from each channel and drops the fraction. At 0.25, 200 becomes
    // 150, and 255 becomes 191 from 191.25; a factor of 1 gives black.
    auto dim = [factor](BYTE c) { return static_cast<BYTE>(AsDouble(c - AsDouble(c * factor))); };
    return RGB(dim(GetRValue(color)), dim(GetGValue(color)), dim(GetBValue(color)));
}

// --- Painting ----------------------------------------------------------------

void CPictureButton::DrawItem(DRAWITEMSTRUCT* item) {
    HDC dc = item->hDC;
    // The pressed, focused and disabled members are refreshed on each draw and must be set before
    // any painting, since PaintFill, PaintEdge and PaintTitle read them directly. A checked
    // button, or one whose menu is open, looks pressed even when the mouse button is up.
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    if (m_checkMode)
        m_pressed = selected || m_checked;
    else
        m_pressed = selected || (m_menu && m_menuOpen);
    m_focused = (item->itemState & ODS_FOCUS) != 0;
    m_disabled = (item->itemState & ODS_DISABLED) != 0;

    // A separate copy, because PaintFill may shrink it by one pixel so that PaintEdge draws inside
    // the black frame. The image and title are still laid out in the full item rectangle.
    RECT face = item->rcItem;
    ::SetBkMode(dc, TRANSPARENT);
    if (m_copyParentBackground)
        CopyParentBackground(dc);
    else
        PaintFill(dc, &face);
    PaintEdge(dc, &face);

    std::string title = GetWindowText();
    // Starts as the whole item; PlaceImage takes the image's share away from it, so the title has
    // to be painted after the icon and picture.
    RECT titleRect = item->rcItem;
    bool hasTitle = !title.empty();
    if (m_iconIn.handle)
        PaintIcon(dc, hasTitle, &item->rcItem, &titleRect, m_pressed, m_disabled);
    if (m_pictureIn.handle) {
        // Mask bits 1 read as white (face kept), 0 as the text colour, black.
        ::SetBkColor(dc, RGB(255, 255, 255));
        PaintPicture(dc, hasTitle, &item->rcItem, &titleRect, m_pressed, m_disabled);
    }
    // A title squeezed out by the image (a picture as wide as the button, no
    // margin) is not painted: measured into no width it would straddle the
    // right edge, half of it over the picture. The window text stays the
    // button's name for the keyboard and for screen readers.
    if (hasTitle && titleRect.right > titleRect.left && titleRect.bottom > titleRect.top)
        PaintTitle(dc, title.c_str(), &item->rcItem, &titleRect, m_pressed, m_disabled);
}

int CPictureButton::PaintFill(HDC dc, RECT* rect) {
    // A focused or default button gets a black outer frame unless it is flat. The caller's
    // rectangle shrinks with it, which moves the edge inwards too.
    if (!m_flat && (m_focused || m_isDefault)) {
        ::FrameRect(dc, rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ::InflateRect(rect, -1, -1);
    }
    // Hover or press wins over focus, and focus over the normal state. PaintTitle picks its colour
    // in the same order, which keeps fill and title colours paired.
    BYTE index = m_hover || m_pressed ? kFillIn : m_focused ? kFillFocus : kFillOut;
    HBRUSH brush = ::CreateSolidBrush(m_colors[index]);
    ::FillRect(dc, rect, brush);
    ::DeleteObject(brush);
    return 0;
}

int CPictureButton::PaintEdge(HDC dc, RECT* rect) {
    COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    // A pressed flat button looks sunken, with the shadow at top left, while hovering over a flat
    // one swaps the two colours to look raised. A flat button that is neither pressed nor hovered
    // has no edge at all.
    if (m_pressed) {
        if (m_flat) {
            if (m_showEdge) Draw3dRect(dc, *rect, shadow, highlight);
        } else {
            ::FrameRect(dc, rect, ::GetSysColorBrush(COLOR_BTNSHADOW));
        }
        return 0;
    }
    if (m_flat) {
        if (m_hover && m_showEdge) Draw3dRect(dc, *rect, highlight, shadow);
        return 0;
    }
    const RECT& r = *rect;
    // The order of the four lines matters, as later ones overwrite shared corner pixels. In a 100
    // by 30 rectangle at the origin, the highlight also paints (0, 29) and (99, 0), and the dark
    // shadow then takes both. End points lie one pixel past the last pixel wanted because LineTo
    // leaves them out.
    DrawPolyline3(dc, COLOR_BTNHIGHLIGHT, {r.left, r.bottom - 1}, {r.left, r.top}, {r.right, r.top});
    DrawPolyline3(dc, COLOR_3DLIGHT, {r.left + 1, r.bottom - 1}, {r.left + 1, r.top + 1},
                  {r.right, r.top + 1});
    DrawPolyline3(dc, COLOR_3DDKSHADOW, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1},
                  {r.right - 1, r.top - 1});
    DrawPolyline3(dc, COLOR_BTNSHADOW, {r.left + 1, r.bottom - 2}, {r.right - 2, r.bottom - 2},
                  {r.right - 2, r.top});
    return 0;
}

RECT CPictureButton::PlaceImage(bool hasTitle, const RECT* itemRect, RECT* titleRect, bool pressed,
                                LONG width, LONG height) const {
    // Only left and top of the result are fitted to the image; right and bottom stay those of the
    // item, apart from the press shift. PaintPicture therefore takes its width and height from the
    // picture.
    RECT image = *itemRect;
    LONG itemWidth = itemRect->right - itemRect->left;
    LONG itemHeight = itemRect->bottom - itemRect->top;
    switch (m_imageAlign) {
    case 0:
        // Without a title the image is centred. With one, a 32 pixel wide image and a margin of 4
        // in a 100 pixel wide button puts the image at 4 and leaves 36 to 100 for the title.
        if (!hasTitle) {
            image.left += (itemWidth - width) / 2;
        } else {
            image.left += m_imageMargin.x;
            titleRect->left += width + m_imageMargin.x;
        }
        image.top += (itemHeight - height) / 2;
        break;
    case 1:
        image.left += (itemWidth - width) / 2;
        if (!hasTitle) {
            image.top += (itemHeight - height) / 2;
        } else {
            image.top = m_imageMargin.y;
            titleRect->top += height;
        }
        break;
    case 2:
        if (!hasTitle) {
            image.left += (itemWidth - width) / 2;
        } else {
            RECT client = {};
            if (m_hWnd) ::GetClientRect(m_hWnd, &client);
            // The right edge is computed first because it needs the old left edge. With width 100,
            // image 32 and margin 4, the title gets 4 to 64 and the image starts at 64.
            titleRect->right = titleRect->right - titleRect->left - m_imageMargin.x - width;
            titleRect->left = m_imageMargin.x;
            image.left = client.right - m_imageMargin.x - width;
            image.top += (itemHeight - height) / 2;
        }
        break;
    default:
        break;
    }
    // In check mode the pressed look can last, so the image stays in place; PaintTitle follows the
    // same rule to keep the title aligned with it.
    if (pressed && !m_checkMode) ::OffsetRect(&image, m_pressShift.x, m_pressShift.y);
    return image;
}

void CPictureButton::PaintPicture(HDC dc, bool hasTitle, const RECT* itemRect, RECT* titleRect,
                                  bool pressed, bool disabled) {
    // In check mode the in-picture stands for checked or held down, and hovering does not bring it
    // up. Otherwise press or hover selects it, and it also stands in when there is no out-picture.
    bool useIn = m_checkMode ? pressed : (pressed || m_hover);
    const Picture& picture = useIn || !m_pictureOut.handle ? m_pictureIn : m_pictureOut;
    LONG w = picture.width;
    LONG h = picture.height;
    RECT image = PlaceImage(hasTitle, itemRect, titleRect, pressed, w, h);

    HDC pictureDC = ::CreateCompatibleDC(dc);
    HGDIOBJ oldPicture = ::SelectObject(pictureDC, picture.handle);
    if (disabled && m_greyWhenDisabled) {
        // DrawState takes one plain bitmap and knows nothing of the mask, so the picture is first
        // combined with a white background. The mask turns the opaque area black and keeps the
        // rest white, then OR fills in the picture. The result is selected out before DrawState is
        // called, as it has to select the bitmap itself.
        HDC composeDC = ::CreateCompatibleDC(dc);
        HBITMAP compose = ::CreateCompatibleBitmap(dc, w, h);
        HGDIOBJ oldCompose = ::SelectObject(composeDC, compose);
        RECT all = {0, 0, w, h};
        ::FillRect(composeDC, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::SetBkColor(composeDC, RGB(255, 255, 255));
        HDC maskDC = ::CreateCompatibleDC(dc);
        HGDIOBJ oldMask = ::SelectObject(maskDC, picture.mask);
        ::BitBlt(composeDC, 0, 0, w, h, maskDC, 0, 0, SRCAND);
        ::BitBlt(composeDC, 0, 0, w, h, pictureDC, 0, 0, SRCPAINT);
        ::SelectObject(maskDC, oldMask);
        ::DeleteDC(maskDC);
        ::SelectObject(composeDC, oldCompose);
        ::DeleteDC(composeDC);
        ::DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(compose), 0, image.left,
                     image.top, w, h, DST_BITMAP | DSS_DISABLED);
        ::DeleteObject(compose);
    } else {
        // Where the mask is 1, AND keeps the face and OR with the picture's black changes nothing.
        // Where it is 0, AND leaves black and OR puts the picture's colour there. Both steps
        // depend on the white background colour set in DrawItem.
        HDC maskDC = ::CreateCompatibleDC(dc);
        HGDIOBJ oldMask = ::SelectObject(maskDC, picture.mask);
        ::BitBlt(dc, image.left, image.top, w, h, maskDC, 0, 0, SRCAND);
        ::BitBlt(dc, image.left, image.top, w, h, pictureDC, 0, 0, SRCPAINT);
        ::SelectObject(maskDC, oldMask);
        ::DeleteDC(maskDC);
    }
    ::SelectObject(pictureDC, oldPicture);
    ::DeleteDC(pictureDC);
}

void CPictureButton::PaintIcon(HDC dc, bool hasTitle, const RECT* itemRect, RECT* titleRect,
                               bool pressed, bool disabled) {
    // The same choice as in PaintPicture. Unlike a picture, a disabled icon is drawn greyed
    // whatever m_greyWhenDisabled says.
    bool useIn = m_checkMode ? pressed : (pressed || m_hover);
    const Icon& icon = useIn || !m_iconOut.handle ? m_iconIn : m_iconOut;
    RECT image = PlaceImage(hasTitle, itemRect, titleRect, pressed, static_cast<LONG>(icon.width),
                            static_cast<LONG>(icon.height));
    ::DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon.handle), 0, image.left,
                 image.top, image.right - image.left, image.bottom - image.top,
                 DST_ICON | (disabled ? DSS_DISABLED : 0));
}

void CPictureButton::PaintTitle(HDC dc, const char* title, const RECT* itemRect, RECT* titleRect,
                                bool pressed, bool disabled) {
    (void)itemRect, (void)pressed, (void)disabled;
    if (m_pressed && !m_checkMode) ::OffsetRect(titleRect, m_pressShift.x, m_pressShift.y);
    // DT_CALCRECT replaces the rectangle with the measured size of the text, so the available area
    // is saved to centre it in. A text 40 wide in an area 64 wide moves right by (64 - 40) / 2 =
    // 12.
    RECT saved = *titleRect;
    ::DrawTextA(dc, title, -1, titleRect, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    ::OffsetRect(titleRect,
                 ((saved.right - saved.left) - (titleRect->right - titleRect->left)) / 2,
                 ((saved.bottom - saved.top) - (titleRect->bottom - titleRect->top)) / 2);
    ::SetBkMode(dc, TRANSPARENT);
    if (m_disabled) {
        // The light copy goes one pixel right and down and is drawn first, so the dark text on top
        // leaves only a light rim showing and looks engraved.
        RECT raised = *titleRect;
        ::OffsetRect(&raised, 1, 1);
        ::SetTextColor(dc, ::GetSysColor(COLOR_3DHILIGHT));
        ::DrawTextA(dc, title, -1, &raised, DT_WORDBREAK | DT_CENTER);
        ::SetTextColor(dc, ::GetSysColor(COLOR_3DSHADOW));
        ::DrawTextA(dc, title, -1, titleRect, DT_WORDBREAK | DT_CENTER);
        return;
    }
    BYTE index = m_hover || m_pressed ? kTitleIn : m_focused ? kTitleFocus : kTitleOut;
    ::SetTextColor(dc, m_colors[index]);
    ::DrawTextA(dc, title, -1, titleRect, DT_WORDBREAK | DT_CENTER);
}

void CPictureButton::CopyParentBackground(HDC dc) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The parent's pixels are captured once, at the first paint, and reused until
    // ReleaseBackgroundCopy clears m_bgCacheDC. Later the same screen area already shows the
    // button itself, so a new capture would pick up its own image.
    if (!m_bgCacheDC) {
        HWND parent = GetParent();
        // The window rectangle is in screen coordinates, while the DC from GetDC starts at the
        // parent's client area, so both corners are mapped before copying.
        RECT place;
        ::GetWindowRect(m_hWnd, &place);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
        HDC parentDC = ::GetDC(parent);
        m_bgCacheDC = ::CreateCompatibleDC(parentDC);
        m_bgCacheBitmap = ::CreateCompatibleBitmap(parentDC, client.right, client.bottom);
        m_bgCacheOld = ::SelectObject(m_bgCacheDC, m_bgCacheBitmap);
        ::BitBlt(m_bgCacheDC, 0, 0, client.right, client.bottom, parentDC, place.left, place.top,
                 SRCCOPY);
        ::ReleaseDC(parent, parentDC);
    }
    ::BitBlt(dc, 0, 0, client.right, client.bottom, m_bgCacheDC, 0, 0, SRCCOPY);
}

void CPictureButton::ReleaseBackgroundCopy() {
    // The bitmap must leave the DC before it can be deleted. Clearing m_bgCacheDC is what makes
    // the next CopyParentBackground capture the parent again.
    if (m_bgCacheDC && m_bgCacheOld) ::SelectObject(m_bgCacheDC, m_bgCacheOld);
    if (m_bgCacheDC) ::DeleteDC(m_bgCacheDC);
    if (m_bgCacheBitmap) ::DeleteObject(m_bgCacheBitmap);
    m_bgCacheDC = nullptr;
    m_bgCacheBitmap = nullptr;
    m_bgCacheOld = nullptr;
}

// --- Input -------------------------------------------------------------------

bool CPictureButton::PreTranslateMessage(MSG* msg) {
    // The tip has to exist before a message can be relayed to it. Relaying comes before the double
    // click is rewritten, so the tip still sees the original message.
    EnsureTip();
    m_tip.RelayEvent(msg);
    // An owner-drawn button answers a double click with BN_DOUBLECLICKED and
    // no press; as a second press it gives a second BN_CLICKED.
    if (msg->message == WM_LBUTTONDBLCLK) msg->message = WM_LBUTTONDOWN;
    return CButton::PreTranslateMessage(msg);
}

void CPictureButton::EnsureTip() {
    // Runs for each message that passes through PreTranslateMessage, so an existing tip returns at
    // once; after a failed creation the next message tries again.
    if (m_tip.m_hWnd) return;
    if (!m_tip.Create(this, m_tipStyle)) return;
    m_tip.Activate(false);
    m_tip.SetMaxTipWidth(400);
}

void CPictureButton::EndHover() {
    // Many handlers call this whether or not a hover is active; the test means that a repaint
    // happens only when the state really changes.
    if (m_flat && m_hover) {
        m_hover = false;
        Repaint(true);
    }
}

bool CPictureButton::ReactToClick() {
    ::SetFocus(m_hWnd);
    // Check mode comes before the menu, and the menu before the link, so a button with several of
    // them set performs only the first.
    if (m_checkMode) {
        m_checked = m_checked ? 0 : 1;
        Repaint(true);
    } else if (m_menu) {
        RECT place;
        ::GetWindowRect(m_hWnd, &place);
        // TrackPopupMenu does not return until the menu closes, so the flag and the repaint must
        // come first for the button to look pressed in the meantime.
        m_menuOpen = true;
        Repaint(true);
        HMENU submenu = ::GetSubMenu(m_menu, 0);
        // The callback window is sent the popup handle before the menu is shown. SendMessage waits
        // for the answer, so changes made there to the items are in place when it opens.
        if (m_menuCallback.window)
            ::SendMessageA(m_menuCallback.window, m_menuCallback.message,
                           reinterpret_cast<WPARAM>(submenu), m_menuCallback.value);
        HWND owner = m_menuOwner ? m_menuOwner : m_hWnd;
        // TPM_RETURNCMD hands the chosen id back instead of sending WM_COMMAND, and 0 means
        // nothing was chosen. The command is posted below, so the owner handles it after the
        // button has been released.
        UINT command = static_cast<UINT>(::TrackPopupMenu(
            submenu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, place.left, place.bottom, 0,
            owner, nullptr));
        m_menuOpen = false;
        Repaint(true);
        if (command) ::PostMessageA(owner, WM_COMMAND, LOWORD(command), 0);
    } else if (m_link[0]) {
        SHELLEXECUTEINFOA request = {};
        request.cbSize = sizeof request;
        // A failed launch shows no error box, and the result is not passed on to the caller.
        request.fMask = SEE_MASK_FLAG_NO_UI;
        request.lpVerb = "open";
        request.lpFile = m_link;
        request.nShow = SW_SHOWMAXIMIZED;
        ::ShellExecuteExA(&request);
    }
    return false;
}

LRESULT CPictureButton::OnSetCursor(WPARAM, LPARAM) {
    // Without a cursor of its own the button leaves the choice to default handling. TRUE ends the
    // processing of the message, so the cursor just set is not replaced.
    if (!m_cursor) return Default();
    ::SetCursor(m_cursor);
    return TRUE;
}

LRESULT CPictureButton::OnKillFocus(WPARAM, LPARAM) {
    LRESULT result = Default();
    EndHover();
    return result;
}

LRESULT CPictureButton::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    LRESULT result = Default();
    // The coordinates are signed: while the mouse is captured, a position one pixel left of the
    // button arrives as 0xFFFF and must become -1, not 65535.
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ClientToScreen(m_hWnd, &point);
    HWND under = ::WindowFromPoint(point);

    // Dragging onto the button with the left button held starts no hover.
    if ((wParam & MK_LBUTTON) && !m_hover) return result;
    if (!m_flat) return result;

    // GetActiveWindow returns null when the active window does not belong to this thread, so
    // hovering normally works only while the program is in front. With m_trackAlways the button's
    // own handle, which is not null, lifts that condition.
    HWND reference = m_trackAlways ? m_hWnd : ::GetActiveWindow();
    if (under == m_hWnd && reference) {
        // Leave tracking is requested only when a hover begins. Windows cancels it once
        // WM_MOUSELEAVE has been sent, and OnMouseLeave then ends the hover, so the next entry
        // asks again.
        if (m_hover) return result;
        m_hover = true;
        Repaint(true);
        TRACKMOUSEEVENT request = {};
        request.cbSize = sizeof request;
        request.dwFlags = TME_LEAVE;
        request.hwndTrack = m_hWnd;
        ::_TrackMouseEvent(&request);
    } else {
        EndHover();
    }
    return result;
}

LRESULT CPictureButton::OnSysColorChange(WPARAM, LPARAM) {
    LRESULT result = Default();
    // The copied background still shows the old colours and is dropped before the repaint that
    // ResetStateColors asks for.
    ReleaseBackgroundCopy();
    ResetStateColors(true);
    return result;
}

LRESULT CPictureButton::OnActivate(WPARAM wParam, LPARAM) {
    LRESULT result = Default();
    // Only the low word holds the activation state; the high word tells whether the window is
    // minimised and would spoil the comparison.
    if (LOWORD(wParam) == WA_INACTIVE) EndHover();
    return result;
}

LRESULT CPictureButton::OnEnable(WPARAM wParam, LPARAM) {
    LRESULT result = Default();
    if (!wParam) {
        HWND parent = GetParent();
        HWND next = ::GetNextDlgTabItem(parent, m_hWnd, FALSE);
        // The only tab stop comes back as itself: the parent takes the focus then.
        ::SetFocus(next && next != m_hWnd ? next : parent);
        // A disabled window no longer receives mouse input, so the hover is ended here instead of
        // waiting for a mouse message.
        EndHover();
    }
    return result;
}

LRESULT CPictureButton::OnCancelMode(WPARAM, LPARAM) {
    LRESULT result = Default();
    EndHover();
    return result;
}

LRESULT CPictureButton::OnGetDlgCode(WPARAM, LPARAM) {
    // The dialog manager asks this to learn which button is the default one. The window style says
    // only BS_OWNERDRAW, so the answer comes from m_isDefault, which OnSetStyle keeps up to date.
    return Default() | (m_isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CPictureButton::OnCtlColor(WPARAM, LPARAM) {
    // Nothing behind the button before it paints itself.
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

LRESULT CPictureButton::OnSetStyle(WPARAM wParam, LPARAM lParam) {
    // A request for BS_DEFPUSHBUTTON, for instance, sets m_isDefault and goes on with its kind
    // bits replaced by BS_OWNERDRAW. Kinds other than the two push-button ones leave m_isDefault
    // as it was.
    UINT type = wParam & kKindBits;
    if (type == BS_DEFPUSHBUTTON)
        m_isDefault = true;
    else if (type == BS_PUSHBUTTON)
        m_isDefault = false;
    // The dialog manager sets push-button styles as the focus moves; the
    // button stays owner-drawn whatever it asks for.
    return DefWindowProc(BM_SETSTYLE, (wParam & ~static_cast<WPARAM>(kKindBits)) | BS_OWNERDRAW,
                         lParam);
}

LRESULT CPictureButton::OnMouseLeave(WPARAM, LPARAM) {
    EndHover();
    return 0;
}

LRESULT CPictureButton::OnSetCheck(WPARAM wParam, LPARAM) {
    // Both the checked state 1 and the indeterminate state 2 count as checked, since the button
    // keeps only two states. SetChecked ignores the request outside check mode.
    SetChecked(wParam == 1 || wParam == 2 ? 1 : 0, true);
    return 0;
}

LRESULT CPictureButton::OnGetCheck(WPARAM, LPARAM) {
    return IsChecked();
}
