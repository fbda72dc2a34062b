#pragma once
// Command targets, run-time class records and the message-map macros.
//
// A message map is one virtual function, ProcessMessage, written with the
// macros below. Each entry names one message, command or notification and
// its handler; the first entry that matches handles it, and END_MSG_MAP hands
// everything else to the base class's map. Handler signatures:
//
//   ON_MESSAGE(msg, f)                 LRESULT f(WPARAM wParam, LPARAM lParam)
//   ON_COMMAND(id, f)                  void f()      WM_COMMAND from id, any code
//   ON_CONTROL(code, id, f)            void f()      WM_COMMAND with that code from id
//   ON_REFLECTED_MESSAGE(msg, f)       LRESULT f(WPARAM wParam, LPARAM lParam)
//                                      msg sent to the parent about this control
//   ON_REFLECTED_CONTROL_EX(code, f)   bool f()      this control's own WM_COMMAND
//                                      notification; false lets the parent see it too

#include <windows.h>

struct CRuntimeClass {
    const char* className;
    const CRuntimeClass* baseClass;

    bool IsDerivedFrom(const CRuntimeClass* other) const {
        for (const CRuntimeClass* c = this; c; c = c->baseClass)
            if (c == other) return true;
        return false;
    }
};

// Identifiable by type, not creatable by name.
#define DECLARE_DYNAMIC(theClass)                                    \
public:                                                              \
    static const CRuntimeClass classRecord;                          \
    const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(theClass, theBase)                         \
    const CRuntimeClass theClass::classRecord = {#theClass, &theBase::classRecord}; \
    const CRuntimeClass* theClass::GetRuntimeClass() const { return &theClass::classRecord; }

#define RUNTIME_CLASS(theClass) (&theClass::classRecord)

// Anything that has a message map: windows and the application object.
class CCmdTarget {
public:
    static const CRuntimeClass classRecord;

    virtual ~CCmdTarget() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classRecord; }
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

    // The message map. True when an entry handled the message; `result` is
    // then the window procedure's answer.
    virtual bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        (void)message, (void)wParam, (void)lParam, (void)result;
        return false;
    }
};

// Messages that a parent hands back to the control they are about arrive in
// the control's map shifted by this much (see CWnd::OnChildNotify).
constexpr UINT kReflectBase = 0xBC00;

#define BEGIN_MSG_MAP(theBase)                                                         \
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override { \
        using MapBase = theBase;                                                       \
        (void)wParam, (void)lParam;

#define ON_MESSAGE(msg, handler)                                                       \
        if (message == (msg)) { result = handler(wParam, lParam); return true; }

#define ON_COMMAND(id, handler)                                                        \
        if (message == WM_COMMAND && LOWORD(wParam) == (id)) { handler(); result = 0; return true; }

#define ON_CONTROL(code, id, handler)                                                  \
        if (message == WM_COMMAND && HIWORD(wParam) == (code) && LOWORD(wParam) == (id)) { \
            handler(); result = 0; return true;                                        \
        }

#define ON_REFLECTED_MESSAGE(msg, handler)                                             \
        if (message == kReflectBase + (msg)) { result = handler(wParam, lParam); return true; }

#define ON_REFLECTED_CONTROL_EX(code, handler)                                         \
        if (message == kReflectBase + WM_COMMAND && HIWORD(wParam) == (code)) {         \
            result = 0; return handler();                                              \
        }

#define END_MSG_MAP()                                                                  \
        return MapBase::ProcessMessage(message, wParam, lParam, result);               \
    }
