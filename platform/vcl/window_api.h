#pragma once
/* The hosts' window API: a small C interface to the platform's windows, in the spirit of UI
 * automation. A host finds controls by name under a window handle, reads and sets what the
 * user sees, acts as the user does (click, type, focus), installs the presenter that answers
 * message boxes and hears of repaints, and runs the UI thread's message loop.
 *
 * Threads: ZwPost, ZwWake and ZwTerminated may be called from any thread; every other
 * function only from the UI thread (the one that created the application object), else
 * ZW_E_WRONG_THREAD.
 * Errors: no exception crosses this interface. Each function returns ZW_OK (0) or another
 * status below; a handler that the call ran and that failed had its error shown by the
 * standard error display, and the call returns ZW_E_HANDLER (ZW_ABORTED for a silent abort).
 * Strings are UTF-16 (char16_t). A buffer argument takes `capacity` code units including the
 * terminating NUL; `needed` receives the length without the NUL. */
#include <stdint.h>
#include <uchar.h>

#include "platform/api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A window handle: 32-bit, never 0 for a control. */
typedef uint32_t ZwHwnd;

enum {
  ZW_OK = 0,
  /* A handler ran and ended with a silent abort (a refused input, for example). */
  ZW_ABORTED = 1,
  /* The handle stands for no control (0, unknown, or freed). */
  ZW_E_INVALID_HANDLE = -1,
  /* No control of that name, or no such item. */
  ZW_E_NOT_FOUND = -2,
  /* A null pointer where one is needed, a negative capacity, an index out of range. */
  ZW_E_BAD_ARGUMENT = -3,
  /* The control has no such property (the checked state of a label, ...). */
  ZW_E_NOT_SUPPORTED = -4,
  /* Called off the UI thread. */
  ZW_E_WRONG_THREAD = -5,
  /* The user could not do this: the control is hidden or disabled. */
  ZW_E_NOT_ACCESSIBLE = -6,
  /* The control refuses the text (read-only). */
  ZW_E_READ_ONLY = -7,
  /* The buffer is too small; `needed` holds the length and the buffer is left untouched. */
  ZW_E_BUFFER_TOO_SMALL = -8,
  /* The control does not have the focus. */
  ZW_E_NOT_FOCUSED = -9,
  /* A handler the call ran failed; its error went to the standard error display. */
  ZW_E_HANDLER = -10,
  /* Any other failure (out of memory, ...). */
  ZW_E_INTERNAL = -99
};

/* --- Controls -------------------------------------------------------------------------- */

/* The control named `name` (NUL-terminated, any letter case) inside the window `parent`, at
 * any depth, into *found. ZW_E_NOT_FOUND when none. */
PLATFORM_API int32_t ZwFindControl(ZwHwnd parent, const char16_t* name, ZwHwnd* found);

/* The control's text (caption of a label, button or form; text of an edit, combo or memo)
 * into buffer. buffer may be null with capacity 0 to ask for the length only. */
PLATFORM_API int32_t ZwGetText(ZwHwnd control, char16_t* buffer, int32_t capacity, int32_t* needed);

/* Sets the text as the user would type or paste it: an edit box fires its change handler
 * (ZW_E_READ_ONLY when read-only; cut to its maximum length), a drop-down list picks the
 * item with that text (ZW_E_NOT_FOUND when none), other controls take it as their caption.
 * length -1: text is NUL-terminated. ZW_E_NOT_ACCESSIBLE when hidden or disabled. */
PLATFORM_API int32_t ZwSetText(ZwHwnd control, const char16_t* text, int32_t length);

/* Clicks the control as the user would: a button fires its click, a check box toggles, a tab
 * sheet's tab makes it the active page. ZW_E_NOT_ACCESSIBLE when hidden or disabled (for a
 * tab sheet: its tab or its page control). */
PLATFORM_API int32_t ZwClick(ZwHwnd control);
PLATFORM_API int32_t ZwDblClick(ZwHwnd control);

/* Gives the control a command of its own with one text argument (a query-by-example button:
 * "AddCriterion" with "FIELD=VALUE", "ClearCriteria"). ZW_E_NOT_SUPPORTED when the control has
 * no such command; a refused argument goes to the error display and returns ZW_E_HANDLER. */
PLATFORM_API int32_t ZwCommand(ZwHwnd control, const char16_t* command, const char16_t* argument);

/* Types one character into the control, focusing it first: its key handler may swallow it;
 * Tab moves on, Enter presses the default button, Esc the cancel button, backspace is 8. */
PLATFORM_API int32_t ZwKeyPress(ZwHwnd control, char16_t key);

/* Focuses the control (its enter handler runs after the exit handler of the one that had
 * the focus). ZW_E_NOT_ACCESSIBLE when it cannot take the focus. */
PLATFORM_API int32_t ZwSetFocus(ZwHwnd control);
/* The focus leaves the control for the next one in tab order: its exit handler runs.
 * ZW_E_NOT_FOCUSED when it does not have the focus. */
PLATFORM_API int32_t ZwLeave(ZwHwnd control);
/* *focused: 1 when the control has the focus, else 0. */
PLATFORM_API int32_t ZwGetFocused(ZwHwnd control, int32_t* focused);

/* Check box: *checked 0 unchecked, 1 checked, 2 grayed. */
PLATFORM_API int32_t ZwGetChecked(ZwHwnd control, int32_t* checked);
/* Combo box: the selected item, -1 when none. Page control: the active page index. */
PLATFORM_API int32_t ZwGetItemIndex(ZwHwnd control, int32_t* index);
/* Combo box: the user picks item index (its handlers run). Page control: the user picks
 * page index. ZW_E_BAD_ARGUMENT for an index out of range. */
PLATFORM_API int32_t ZwSetItemIndex(ZwHwnd control, int32_t index);
/* Combo box: the number of items. */
PLATFORM_API int32_t ZwGetItemCount(ZwHwnd control, int32_t* count);
/* Combo box: the text of item index, as ZwGetText. */
PLATFORM_API int32_t ZwGetItemText(ZwHwnd control, int32_t index, char16_t* buffer, int32_t capacity,
                                   int32_t* needed);

/* *visible: the control's own Visible (1/0); *showing: visible with all its parents. Either
 * pointer may be null. */
PLATFORM_API int32_t ZwGetVisible(ZwHwnd control, int32_t* visible, int32_t* showing);
/* *enabled: the control's own Enabled; *usable: enabled with all its parents. Either may be
 * null. */
PLATFORM_API int32_t ZwGetEnabled(ZwHwnd control, int32_t* enabled, int32_t* usable);

typedef struct ZwGaugeState {
  int32_t min_value;
  int32_t max_value;
  int32_t progress;
  int32_t percent_done;
  int32_t fore_color; /* 0x00BBGGRR, or a system colour (high byte 0xFF) */
  int32_t back_color;
} ZwGaugeState;
/* Gauge: its range, progress and colours. */
PLATFORM_API int32_t ZwGetGauge(ZwHwnd control, ZwGaugeState* state);

typedef struct ZwControlInfo {
  ZwHwnd handle;
  /* The platform class the control is drawn as ("TEdit", "TButton", ...). */
  const char* kind;
  /* Its own class name, which a higher layer may have given ("TZsFecha"). */
  const char* class_name;
  /* The component name, NUL-terminated; valid during the callback only. */
  const char16_t* name;
  int32_t left, top, width, height; /* in the parent's coordinates */
  int32_t visible, enabled;
} ZwControlInfo;
/* Return 0 to stop the enumeration. */
typedef int32_t (*ZwEnumCallback)(const ZwControlInfo* info, void* user);
/* Calls callback for each direct child of parent, in the order they were put in. With
 * parent 0: once for each form (or other window) the application owns that has no parent. */
PLATFORM_API int32_t ZwEnumChildren(ZwHwnd parent, ZwEnumCallback callback, void* user);
/* The control itself, as ZwEnumChildren describes a child. Strings stay valid until the
 * control changes or goes. */
PLATFORM_API int32_t ZwGetControlInfo(ZwHwnd control, ZwControlInfo* info);

/* Embeds window in the platform window parent (0: takes it out). An embedded form counts as
 * shown only once it is visible (a form starts hidden): show it before the user acts on it.
 * ZW_E_NOT_SUPPORTED when parent is no container or window no windowed control,
 * ZW_E_BAD_ARGUMENT when parent lies inside window. */
PLATFORM_API int32_t ZwSetParentWindow(ZwHwnd window, ZwHwnd parent);
/* Sets position and size in the parent's coordinates; a form's resize handler runs. */
PLATFORM_API int32_t ZwSetBounds(ZwHwnd control, int32_t left, int32_t top, int32_t width, int32_t height);
/* Closes a form as its close box would (a modal form ends its loop with mrCancel). */
PLATFORM_API int32_t ZwCloseForm(ZwHwnd form);
/* Sets a form's modal result (ends its modal loop when not 0). */
PLATFORM_API int32_t ZwSetModalResult(ZwHwnd form, int32_t result);

/* The inner area the control's children are placed in (a form's client area, without its
 * frame and caption). */
PLATFORM_API int32_t ZwGetClientSize(ZwHwnd control, int32_t* width, int32_t* height);
/* Tab sheet: *visible 1 when its tab shows in its page control (a hidden tab's page can still
 * be the active one), else 0. */
PLATFORM_API int32_t ZwGetTabVisible(ZwHwnd control, int32_t* visible);

typedef struct ZwFontInfo {
  int32_t size;  /* points */
  int32_t style; /* bit 0 bold, 1 italic, 2 underline, 3 strike-out */
  int32_t color; /* 0x00BBGGRR, or a system colour (high byte 0xFF) */
} ZwFontInfo;
/* The font the control draws its text with (its own or the one it takes from its parent). */
PLATFORM_API int32_t ZwGetFont(ZwHwnd control, ZwFontInfo* font);

typedef struct ZwGridColumn {
  /* The title the grid shows (the column's caption, else its field's display label) and the
   * field it shows; valid during the callback only. */
  const char16_t* title;
  const char16_t* field_name;
  int32_t width;
} ZwGridColumn;
/* Data grid: calls callback for each visible column, in order. Return 0 to stop. */
typedef int32_t (*ZwGridColumnCallback)(const ZwGridColumn* column, void* user);
PLATFORM_API int32_t ZwEnumGridColumns(ZwHwnd grid, ZwGridColumnCallback callback, void* user);
/* Data grid: *rows the rows of its data set (0 when it has none or it is closed), *current the
 * 0-based row under its cursor (-1 when none). Either pointer may be null. */
PLATFORM_API int32_t ZwGetGridRows(ZwHwnd grid, int32_t* rows, int32_t* current);
/* Data grid: calls callback for rows first .. first + count - 1 (those that exist), each with
 * its cells as the grid shows them, one per visible column; valid during the callback only.
 * Reading moves no cursor and fires no event of the data set. Return 0 to stop. */
typedef int32_t (*ZwGridRowCallback)(int32_t row, const char16_t* const* cells, int32_t cell_count,
                                     void* user);
PLATFORM_API int32_t ZwEnumGridRows(ZwHwnd grid, int32_t first, int32_t count, ZwGridRowCallback callback,
                                    void* user);

/* --- Presenter ------------------------------------------------------------------------- */

/* The host's side of the window system. Any callback may be null: a null message_box or
 * message_dlg answers the default button, a null show_error writes to stderr. Strings are
 * valid during the call only. Callbacks run on the UI thread and must not unwind (a C++
 * host catches its own exceptions). */
typedef struct ZwPresenter {
  /* sizeof(ZwPresenter), so that later fields can be added. */
  uint32_t size;
  void* user;
  /* Returns IDOK (1), IDCANCEL (2) ... IDNO (7). flags as the platform's MB_ flags. */
  int32_t (*message_box)(void* user, const char16_t* text, const char16_t* caption, int32_t flags);
  /* type: 0 warning, 1 error, 2 information, 3 confirmation, 4 custom. buttons: bit n set for
   * button n of mbYes (0), mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll,
   * mbNoToAll, mbYesToAll, mbHelp, mbClose (11). Returns the modal result (mrOk 1 ...). */
  int32_t (*message_dlg)(void* user, const char16_t* message, const char16_t* caption, int32_t type,
                         uint32_t buttons, int32_t help_context);
  /* The standard error display. class_name is the error's platform class. */
  void (*show_error)(void* user, const char16_t* message, const char* class_name);
  void (*repaint)(void* user, ZwHwnd control);
  /* A form began its modal loop: answer with ZwSetModalResult or by clicking its buttons. */
  void (*modal_shown)(void* user, ZwHwnd form);
  void (*modal_closed)(void* user, ZwHwnd form, int32_t modal_result);
  void (*preview_report)(void* user, void* report);
} ZwPresenter;

/* Writes the report a preview_report callback was handed to file_name (NUL-terminated,
 * replaced when it exists): format ZW_REPORT_PDF or ZW_REPORT_TEXT. Valid only during that
 * callback, while the report lives. A failed export leaves no file; its error goes to the
 * standard error display and the call returns ZW_E_HANDLER. */
enum { ZW_REPORT_PDF = 0, ZW_REPORT_TEXT = 1 };
PLATFORM_API int32_t ZwExportReport(void* report, int32_t format, const char16_t* file_name);

/* Installs a copy of *presenter (null removes it). ZW_E_BAD_ARGUMENT when size is smaller
 * than the fields up to preview_report. */
PLATFORM_API int32_t ZwSetPresenter(const ZwPresenter* presenter);

/* --- Message loop ---------------------------------------------------------------------- */

typedef void (*ZwWork)(void* user);

/* Queues work for the UI thread and wakes it. Any thread. */
PLATFORM_API int32_t ZwPost(ZwWork work, void* user);
/* Wakes the UI thread's wait. Any thread. */
PLATFORM_API int32_t ZwWake(void);
/* A timer that calls tick every interval_ms (> 0) from the message loop; *id identifies it. */
PLATFORM_API int32_t ZwAddTimer(uint32_t interval_ms, ZwWork tick, void* user, uint64_t* id);
PLATFORM_API int32_t ZwRemoveTimer(uint64_t id);
/* Called by ZwWaitForWork (and every wait of the platform) after it handled what woke it;
 * null removes it. */
PLATFORM_API int32_t ZwSetIdleCallback(ZwWork idle, void* user);
/* Runs everything pending and returns when nothing is left. */
PLATFORM_API int32_t ZwProcessMessages(void);
/* Blocks until something is pending or a wake-up comes (or timeout_ms passes; -1: no limit),
 * then runs it and the idle callback. *woke (may be null): 1 when woken, 0 on timeout. */
PLATFORM_API int32_t ZwWaitForWork(int32_t timeout_ms, int32_t* woke);
/* *terminated: 1 once the application was asked to end. */
PLATFORM_API int32_t ZwTerminated(int32_t* terminated);

#ifdef __cplusplus
}
#endif
