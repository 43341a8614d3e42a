#include "platform/ui/UnitForms.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QWindow>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitTranslationHook.h"

namespace {

std::vector<TForm*>& FormList() {
  static std::vector<TForm*> forms;
  return forms;
}

QObject* FindOwned(const QObject* owner, const std::string& name) {
  for (QObject* child : owner->children()) {
    if (SameText(child->objectName().toStdString(), name)) return child;
    if (IsTranslationOwner(child)) continue;
    if (QObject* found = FindOwned(child, name)) return found;
  }
  return nullptr;
}

bool IsFixedBorder(TFormBorderStyle style) {
  return style == TFormBorderStyle::bsDialog || style == TFormBorderStyle::bsSingle ||
         style == TFormBorderStyle::bsToolWindow;
}

// The buttons of the form that Enter and Escape may click: visible and enabled.
TButton* FindDialogButton(QWidget* form, bool cancel) {
  for (TButton* button : form->findChildren<TButton*>()) {
    if (!button->isVisibleTo(form) || !button->isEnabled()) continue;
    if (cancel ? button->Cancel() : button->Default()) return button;
  }
  return nullptr;
}

}  // namespace

QObject* FindOwnedComponent(const QObject* owner, const std::string& name) {
  if (!owner || name.empty()) return nullptr;
  return FindOwned(owner, name);
}

// ---- TForm --------------------------------------------------------------------------------------

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  MarkAsTranslationOwner(this);
  FormList().push_back(this);
}

TForm::~TForm() {
  // The derived window's members are gone, while QWidget's destructor still hides and deletes
  // the controls: what signals then (a line edit losing focus finishes its editing, the
  // application reports the focus change) must not reach the window's or its controls' handlers.
  QList<QObject*> objects = findChildren<QObject*>();
  for (QObject* child : objects) child->blockSignals(true);
  objects.append(this);
  if (qApp)
    for (QObject* object : objects) QObject::disconnect(qApp, nullptr, object, nullptr);
  auto& forms = FormList();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (FModalLoop) FModalLoop->quit();
}

const std::vector<TForm*>& TForm::Forms() { return FormList(); }

void TForm::AfterConstruction() {
  if (FCreated) return;
  FCreated = true;
  DoCreate();
}

void TForm::DoCreate() { FormCreate(); }

std::string TForm::FormClassName() const { return metaObject()->className(); }

void TForm::SetBorderStyle(TFormBorderStyle style) {
  FBorderStyle = style;
  ApplyWindowFlags();
  // A fixed border holds the size the form has when it is shown.
  if (isVisible()) ApplyFixedSize();
}

bool TForm::IsSizeable() const {
  return FBorderStyle == TFormBorderStyle::bsSizeable ||
         FBorderStyle == TFormBorderStyle::bsSizeToolWin;
}

void TForm::ApplyWindowFlags() {
  Qt::WindowFlags flags;
  switch (FBorderStyle) {
    case TFormBorderStyle::bsDialog:
      flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
              Qt::WindowCloseButtonHint;
      break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin:
      flags = Qt::Tool;
      break;
    case TFormBorderStyle::bsNone:
      flags = Qt::Window | Qt::FramelessWindowHint;
      break;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsSizeable:
      flags = Qt::Window;
      break;
  }
  const bool wasVisible = isVisible();
  setWindowFlags(flags);
  if (wasVisible) show();
}

void TForm::ApplyFixedSize() {
  if (IsFixedBorder(FBorderStyle)) {
    if (!FFixedSizeApplied) {
      FSavedMinimum = minimumSize();
      FSavedMaximum = maximumSize();
      FFixedSizeApplied = true;
    }
    setFixedSize(size());
  } else if (FFixedSizeApplied) {
    FFixedSizeApplied = false;
    setMinimumSize(FSavedMinimum);
    setMaximumSize(FSavedMaximum);
  }
}

void TForm::SetWidth(int value) {
  if (FFixedSizeApplied) {
    setFixedWidth(value);
  } else {
    resize(value, height());
  }
}

void TForm::SetHeight(int value) {
  if (FFixedSizeApplied) {
    setFixedHeight(value);
  } else {
    resize(width(), value);
  }
}

TColor TForm::Color() const { return ControlColor(this); }

void TForm::SetColor(TColor color) { SetControlColor(this, color); }

QObject* TForm::FindComponent(const std::string& name) const {
  return FindOwnedComponent(this, name);
}

namespace {
constexpr const char* PlacedByCodeProperty = "quarnelPlacedByCode";
}  // namespace

void TForm::PlaceOnShow() {
  QWidget* over = nullptr;
  switch (FPosition) {
    case TPosition::poOwnerFormCenter:
      over = parentWidget() ? parentWidget()->window() : nullptr;
      break;
    case TPosition::poMainFormCenter:
      for (TForm* form : Forms()) {
        if (form != this && form->isVisible()) {
          over = form;
          break;
        }
      }
      break;
    case TPosition::poScreenCenter:
      break;
    case TPosition::poDesigned: {
      // No designed place exists here: a dialog its code did not place before its first showing
      // opens over its owner, not at the screen's corner.
      QVariant placedByCode = property(PlacedByCodeProperty);
      if (!placedByCode.isValid()) {
        placedByCode = testAttribute(Qt::WA_Moved);
        setProperty(PlacedByCodeProperty, placedByCode);
      }
      if (placedByCode.toBool() || !parentWidget() || !parentWidget()->window()->isVisible()) return;
      over = parentWidget()->window();
      break;
    }
    case TPosition::poDefault:
      return;
  }
  QScreen* screen = over && over->screen() ? over->screen() : this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  const QRect area = over ? over->frameGeometry() : available;
  // Never past the screen's edges where it fits: one centred over an owner near an edge moves back
  // onto the screen. A form larger than the screen keeps its size (its layout was made for it) and
  // shows its top left corner, where its caption and first fields are.
  QRect frame = frameGeometry();
  frame.moveCenter(area.center());
  frame.moveLeft(std::max(available.left(), std::min(frame.left(), available.right() - frame.width() + 1)));
  frame.moveTop(std::max(available.top(), std::min(frame.top(), available.bottom() - frame.height() + 1)));
  move(frame.topLeft());
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous() || FRestoringModality) return;
  AfterConstruction();
  ApplyFixedSize();
  PlaceOnShow();
  SafeCall(this, [this] { FormShow(); });
}

void TForm::Show() {
  show();
  raise();
  activateWindow();
}

void TForm::Close() { close(); }

void TForm::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (FInModal) {
    // Closing a modal form means Cancel, unless the form says otherwise.
    SetModalResult(FCloseBoxResult);
    if (!FModalLoop) return;
    CheckModalResult();
    return;
  }
  bool canClose = true;
  TCloseAction action = TCloseAction::caHide;
  try {
    FormCloseQuery(canClose);
    if (!canClose) return;
    FormClose(action);
  } catch (...) {
    HandleException(this, std::current_exception());
    return;
  }
  switch (action) {
    case TCloseAction::caNone:
      return;
    case TCloseAction::caHide:
      event->accept();
      return;
    case TCloseAction::caFree:
      event->accept();
      deleteLater();
      return;
    case TCloseAction::caMinimize:
      showMinimized();
      return;
  }
}

void TForm::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && key == Qt::Key_Escape) {
    if (TButton* button = FindDialogButton(this, true)) {
      button->Click();
      return;
    }
  } else if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    // Enter clicks the focused button, else the default button.
    if (auto* focused = qobject_cast<QAbstractButton*>(focusWidget())) {
      if (auto* button = qobject_cast<TButton*>(focused)) {
        button->Click();
      } else {
        focused->click();
      }
      return;
    }
    if (TButton* button = FindDialogButton(this, false)) {
      button->Click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void TForm::SetModalResult(TModalResult value) {
  FModalResult = value;
  // Checked after the current event, so that a handler may still take the result back.
  if (FInModal && FModalLoop && value != mrNone && !FModalCheckQueued) {
    FModalCheckQueued = true;
    QMetaObject::invokeMethod(this, [this] {
      FModalCheckQueued = false;
      CheckModalResult();
    }, Qt::QueuedConnection);
  }
}

void TForm::CheckModalResult() {
  if (!FInModal || !FModalLoop || FModalResult == mrNone || FModalClosed) return;
  // The handler that set the result is still running (its message box runs a loop of its own),
  // or the close question is being asked: the form's own loop looks again when it is back.
  if (FCheckingModal || QThread::currentThread()->loopLevel() > FModalLoopLevel) {
    FModalCheckDeferred = true;
    return;
  }
  FModalCheckDeferred = false;
  FCheckingModal = true;
  const bool closed = CloseModal();
  FCheckingModal = false;
  if (closed) {
    FModalLoop->quit();
  } else {
    FModalResult = mrNone;
  }
}

bool TForm::CloseModal() {
  bool canClose = true;
  TCloseAction action = TCloseAction::caHide;
  try {
    FormCloseQuery(canClose);
    if (!canClose) return false;
    if (FModalResult == mrOk && OnSave) OnSave();
    FormClose(action);
  } catch (...) {
    HandleException(this, std::current_exception());
    return false;
  }
  if (action == TCloseAction::caNone) return false;
  FCloseAction = action;
  FModalClosed = true;
  return true;
}

TModalResult TForm::RunModalLoop() {
  if (FModalResult != mrNone && !FModalClosed && CloseModal()) return FModalResult;
  FModalResult = mrNone;
  QEventLoop loop;
  FModalLoop = &loop;
  FModalLoopLevel = QThread::currentThread()->loopLevel() + 1;
  FModalCheckDeferred = false;
  QPointer<TForm> self(this);
  // A deferred check runs once the loop is back at its own level with nothing left to do.
  const QMetaObject::Connection idle =
      connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (FModalCheckDeferred && QThread::currentThread()->loopLevel() == FModalLoopLevel) CheckModalResult();
      });
  loop.exec(QEventLoop::DialogExec);
  if (!self) return mrCancel;  // freed while it was shown
  disconnect(idle);
  FModalLoop = nullptr;
  FModalCheckDeferred = false;
  return FModalResult;
}

namespace {

// The forms in their modal loops, innermost last.
std::vector<TForm*>& ModalForms() {
  static std::vector<TForm*> forms;
  return forms;
}

struct TModalFormEntry {
  explicit TModalFormEntry(TForm* form) : Form(form) { ModalForms().push_back(form); }
  ~TModalFormEntry() { std::erase(ModalForms(), Form); }
  TForm* Form;
};

}  // namespace

bool TForm::event(QEvent* event) {
  if (event->type() == QEvent::WinIdChange && FInModal && !FRestoringModality)
    QMetaObject::invokeMethod(this, [this] { RestoreModality(); }, Qt::QueuedConnection);
  return QWidget::event(event);
}

void TForm::RestoreModality() {
  QWindow* window = windowHandle();
  if (!FInModal || !isVisible() || !window || QGuiApplication::modalWindow() == window) return;
  // Only the innermost modal form, and only while the modal window is one of the forms under it
  // (or none): a message box it opened keeps its place above it.
  const std::vector<TForm*>& forms = ModalForms();
  if (forms.empty() || forms.back() != this) return;
  QWindow* modal = QGuiApplication::modalWindow();
  if (modal && std::none_of(forms.begin(), forms.end(), [modal](TForm* form) { return form->windowHandle() == modal; }))
    return;
  FRestoringModality = true;
  window->hide();
  window->show();
  FRestoringModality = false;
  raise();
  activateWindow();
}

TModalResult TForm::ShowModal() {
  if (isVisible() || FInModal) throw EQuarnelError(SCannotShowModal);
  const TModalFormEntry entry(this);
  AfterConstruction();
  FModalResult = mrNone;
  FModalClosed = false;
  FCloseAction = TCloseAction::caHide;
  FInModal = true;
  setWindowModality(Qt::ApplicationModal);
  TModalResult result = mrNone;
  QPointer<TForm> self(this);
  try {
    Show();
    result = QuarnelPrompt().RunModal(*this);
    if (!self) return result == mrNone ? mrCancel : result;
    // A scripted run has no loop that asked the form whether it may close.
    if (result != mrNone && !FModalClosed) {
      FModalResult = result;
      // The close question may still change the result, as a Yes that saves and closes with OK.
      result = CloseModal() ? FModalResult : mrNone;
    }
  } catch (...) {
    if (!self) throw;
    FInModal = false;
    hide();
    setWindowModality(Qt::NonModal);
    throw;
  }
  FInModal = false;
  hide();
  setWindowModality(Qt::NonModal);
  FModalResult = result;
  if (FCloseAction == TCloseAction::caFree) deleteLater();
  return result;
}

// ---- TFrame -------------------------------------------------------------------------------------

TFrame::TFrame(QWidget* parent) : QWidget(parent) { MarkAsTranslationOwner(this); }

TFrame::~TFrame() = default;

void TFrame::AfterConstruction() {
  if (FCreated) return;
  FCreated = true;
  DoCreate();
}

void TFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  AfterConstruction();
}

TColor TFrame::Color() const { return ControlColor(this); }

void TFrame::SetColor(TColor color) { SetControlColor(this, color); }

QObject* TFrame::FindComponent(const std::string& name) const {
  return FindOwnedComponent(this, name);
}
