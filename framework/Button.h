#pragma once
// CButton: a push button. An owner-drawn one paints itself: the parent's
// WM_DRAWITEM about it comes back to the button's DrawItem.

#include "framework/Wnd.h"

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    virtual void DrawItem(DRAWITEMSTRUCT* item) { (void)item; }

    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
