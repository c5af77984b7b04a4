// The editing commands a control offers the edit actions (the actions ask their target for this
// interface and call it without knowing the control's class), and the view of an undo record.
#pragma once

#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <cstdint>

namespace vela {

// The methods keep this order; the queries answer whether the command would do something now.
class IvmEditAction {
public:
    virtual ~IvmEditAction() = default;
    virtual bool CanCut() = 0;
    virtual bool CanCopy() = 0;
    virtual bool CanPaste() = 0;
    virtual bool CanSelectAll() = 0;
    virtual bool CanDelete() = 0;
    virtual bool CanRedo() = 0;
    virtual bool CanUndo() = 0;
    virtual void CutToClipboard() = 0;
    virtual void CopyToClipboard() = 0;
    virtual void PasteFromClipboard() = 0;
    virtual void SelectAll() = 0;
    virtual void ClearSelection() = 0;
    virtual void ScrollInView() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};
constexpr const char16_t* IID_IvmEditAction = u"{A82C7A71-A0E8-4EAD-9F97-3EE71E670BFC}";

// A view of one undo record: the replaced text went from UndoStart, the inserted text ends at
// UndoStop, LockCount is the update depth when it was made.
struct TUndoRecord {
    int32_t UndoStart, UndoStop, LockCount;
    const char16_t* UndoText;
};
// A saved undo list that cannot be loaded.
class EUndoStreamError : public tk::Exception {
public:
    using tk::Exception::Exception;
};

} // namespace vela
