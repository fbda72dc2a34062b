#pragma once
// CPictureButton: an owner-drawn push button that paints itself. A face in
// one of six state colours, a picture laid over it through a one-bit mask
// (pixels of the picture's transparent colour let the face show), an optional
// flat edge, and the window text as a title. It follows the mouse to show a
// hover state while it is flat.
//
// The in-state is "mouse over it or pressed", the out-state every other one;
// without an out-picture (or out-icon) the in-one serves in every state.
//
// Ownership: the button owns its icons, pictures and masks, menu, cursor,
// tooltip and the copy of the parent's pixels, and releases them in its
// destructor. A picture handed to SetPictures is the button's from the call
// on, on every path: what the button does not keep, it releases at once.
//
// Operations answer small result codes (PictureButtonResult); none throws.

#include <windows.h>

#include "framework/Button.h"
#include "framework/ToolTipCtrl.h"

enum PictureButtonResult : int {
    kPictureOk = 0,
    kPictureNoBitmap = 1,      // a picture's description cannot be read
    kPictureNoMask = 2,        // a transparency mask cannot be made
    kPictureBadColorIndex = 3,
    kPictureBadPressStyle = 6,
};

class CPictureButton : public CButton {
public:
    // Out-picture markers for SetPictures and SetPicturesFromResources: make
    // the out-picture from the in-picture, darker or grey.
    static constexpr INT_PTR kDarkCopy = -3;
    static constexpr INT_PTR kGreyCopy = -2;
    static HBITMAP Marker(INT_PTR marker) { return reinterpret_cast<HBITMAP>(marker); }

    // State colour indexes.
    enum : BYTE {
        kFillIn = 0, kTitleIn = 1,           // hovered or pressed
        kFillOut = 2, kTitleOut = 3,         // every other state
        kFillFocus = 4, kTitleFocus = 5,     // focused, neither hovered nor pressed
        kColorCount = 6,
    };

    CPictureButton();
    ~CPictureButton() override;

    BEGIN_MSG_MAP(CButton)
        ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
        ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
        ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
        ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
        ON_REFLECTED_CONTROL_EX(BN_CLICKED, ReactToClick)
        ON_MESSAGE(WM_ACTIVATE, OnActivate)
        ON_MESSAGE(WM_ENABLE, OnEnable)
        ON_MESSAGE(WM_CANCELMODE, OnCancelMode)
        ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
        ON_REFLECTED_MESSAGE(WM_CTLCOLORBTN, OnCtlColor)
        ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
        ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
        ON_MESSAGE(BM_SETCHECK, OnSetCheck)
        ON_MESSAGE(BM_GETCHECK, OnGetCheck)
    END_MSG_MAP()

    void PreSubclassWindow() override;
    bool PreTranslateMessage(MSG* msg) override;
    void DrawItem(DRAWITEMSTRUCT* item) override;

    // The painting steps, in the order DrawItem calls them (fill, edge, icon,
    // picture, title). PaintFill may shrink `rect` by the default frame.
    virtual int PaintFill(HDC dc, RECT* rect);
    virtual int PaintEdge(HDC dc, RECT* rect);
    virtual void PaintIcon(HDC dc, bool hasTitle, const RECT* itemRect, RECT* titleRect,
                           bool pressed, bool disabled);
    virtual void PaintPicture(HDC dc, bool hasTitle, const RECT* itemRect, RECT* titleRect,
                              bool pressed, bool disabled);
    virtual void PaintTitle(HDC dc, const char* title, const RECT* itemRect, RECT* titleRect,
                            bool pressed, bool disabled);

    // outPicture: a bitmap, none, or a marker (Marker(kDarkCopy/kGreyCopy)).
    int SetPictures(HBITMAP inPicture, COLORREF inTransparent, HBITMAP outPicture,
                    COLORREF outTransparent);
    // outId: 0 for none, kDarkCopy or kGreyCopy, or another bitmap id.
    int SetPicturesFromResources(int inId, COLORREF inTransparent, int outId,
                                 COLORREF outTransparent);
    int SetStateColor(BYTE index, COLORREF color, bool repaint);
    int ResetStateColors(bool repaint);
    int ShowEdge(bool show, bool repaint);
    // The control takes the in-icon's (else the in-picture's) size, with no
    // image margins.
    void FitToPicture();
    // Style 0: pressed image and title move by (1, 1); style 1: by (0, 2).
    int SetPressShift(int style, bool repaint);
    // Only in check mode; outside it nothing changes.
    int SetChecked(int value, bool repaint);
    int IsChecked() const { return m_checked; }
    // Forgets icons, pictures and masks; with destroy, releases them first.
    void ReleasePictures(bool destroy);

    // A one-bit mask of the picture: 1 where it has the transparent colour.
    // The picture's transparent pixels are made black. None on failure.
    static HBITMAP MakePictureMask(HBITMAP picture, LONG width, LONG height, COLORREF transparent);
    // New bitmaps; pixels of the transparent colour keep it. None on failure.
    static HBITMAP MakeGreyPicture(HBITMAP picture, LONG width, LONG height, COLORREF transparent);
    static HBITMAP MakeDarkPicture(HBITMAP picture, LONG width, LONG height, COLORREF transparent);
    // Each channel c becomes c - c * factor for 0 < factor <= 1.
    static COLORREF DimColor(COLORREF color, double factor);

    // Where the image goes on the face; moves titleRect beside it.
    RECT PlaceImage(bool hasTitle, const RECT* itemRect, RECT* titleRect, bool pressed, LONG width,
                    LONG height) const;
    void CopyParentBackground(HDC dc);
    void EndHover();
    void EnsureTip();
    // The button's own click: focus, then check toggle, popup menu or link.
    // False: the parent gets the notification as well.
    bool ReactToClick();

protected:
    struct Icon {
        HICON handle;
        DWORD width;
        DWORD height;
    };
    struct Picture {
        HBITMAP handle;
        LONG width;
        LONG height;
        HBITMAP mask;
        COLORREF transparent;
    };
    struct MenuCallback {
        HWND window;
        UINT message;
        DWORD value;
    };

    bool m_greyWhenDisabled = true;
    POINT m_imageMargin = {3, 3};
    POINT m_pressShift = {1, 1};
    bool m_flat = true;
    bool m_hover = false;
    bool m_copyParentBackground = false;
    bool m_pressed = false;
    bool m_focused = false;
    bool m_disabled = false;
    bool m_isDefault = false;
    bool m_checkMode = false;
    BYTE m_imageAlign = 0;  // 0: image left of the title, 1: above it, 2: right of it
    bool m_showEdge = true;
    COLORREF m_colors[kColorCount] = {};
    HWND m_menuOwner = nullptr;
    bool m_menuOpen = false;
    HMENU m_menu = nullptr;
    HCURSOR m_cursor = nullptr;
    CToolTipCtrl m_tip;
    HDC m_bgCacheDC = nullptr;
    HBITMAP m_bgCacheBitmap = nullptr;
    HGDIOBJ m_bgCacheOld = nullptr;
    bool m_trackAlways = true;
    int m_checked = 0;
    DWORD m_tipStyle = 0;
    char m_link[260];
    Icon m_iconIn = {};
    Icon m_iconOut = {};
    Picture m_pictureIn = {};
    Picture m_pictureOut = {};
    MenuCallback m_menuCallback = {};

private:
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT OnKillFocus(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysColorChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnActivate(WPARAM wParam, LPARAM lParam);
    LRESULT OnEnable(WPARAM wParam, LPARAM lParam);
    LRESULT OnCancelMode(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    LRESULT OnCtlColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);

    void Repaint(bool repaint) {
        if (repaint) Invalidate(true);
    }
    void ReleaseBackgroundCopy();
    // Releases a handed-over picture that is neither none nor a marker.
    static void ReleaseHandedOver(HBITMAP picture);
    static bool IsMarker(HBITMAP picture);
};
