#pragma once
// The platform's form and frame: top-level windows and embeddable panels whose controls carry the
// documented names as object names.
//
// Creation runs in two steps, as on the original platform: the constructors build the controls,
// then AfterConstruction runs the creation passes and the form's FormCreate. CreateForm and
// CreateFrame do both; a form or frame made otherwise gets AfterConstruction at its first show.
//
// A form runs modally through ShowModal, whose loop goes through the prompt interface
// (UnitQuarnelPrompt.h), so tests answer forms like message boxes. Closing follows the original
// rules: FormCloseQuery may refuse, FormClose chooses hide, free, minimise or nothing; a modal
// form closes when it gets a modal result (a button with a ModalResult sets it before its
// OnClick runs, and OnClick may set mrNone to keep the form open). A form that edits something
// its caller sends to the service gets the sending as OnSave: it runs before the form closes
// with OK, so a save that fails leaves the form open with what the user entered.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "platform/ui/UiTypes.h"
#include "platform/ui/UnitQuarnelPrompt.h"

class QEventLoop;

inline constexpr const char* SCannotShowModal = "Cannot make a visible window modal";

class TForm : public QWidget, public IModalForm {
  Q_OBJECT

public:
  // The owner frees the form with itself; the form is always a window of its own.
  explicit TForm(QWidget* owner = nullptr);
  ~TForm() override;

  // Runs once: the creation passes (DoCreate) and FormCreate.
  void AfterConstruction();
  bool IsCreated() const { return FCreated; }

  std::string Name() const { return objectName().toStdString(); }
  void SetName(const std::string& name) { setObjectName(QString::fromStdString(name)); }
  std::string Caption() const { return windowTitle().toStdString(); }
  void SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  // Fixed borders keep the form's size: the user cannot resize it, only code through the setters.
  bool IsSizeable() const;
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition position) { FPosition = position; }

  // The size of the form; Qt keeps the window frame outside it, so the client size is the same.
  int Width() const { return width(); }
  int Height() const { return height(); }
  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }
  void SetWidth(int value);
  void SetHeight(int value);
  void SetClientWidth(int value) { SetWidth(value); }
  void SetClientHeight(int value) { SetHeight(value); }

  TColor Color() const;
  void SetColor(TColor color);

  // The component of the name among those the form owns (not inside frames or other forms),
  // compared without regard to case; nullptr when there is none.
  QObject* FindComponent(const std::string& name) const;
  template <class T>
  T* FindComponent(const std::string& name) const {
    return qobject_cast<T*>(FindComponent(name));
  }

  // Shows the form modally and returns its modal result. Raises when it is visible already.
  TModalResult ShowModal();
  bool IsModal() const { return FInModal; }
  void Show();
  // Asks FormCloseQuery and FormClose as a click on the close box does.
  void Close();

  // IModalForm
  std::string FormClassName() const override;
  std::string FormName() const override { return Name(); }
  TModalResult ModalResult() const override { return FModalResult; }
  void SetModalResult(TModalResult value) override;
  TModalResult RunModalLoop() override;

  // Every form alive, in the order of creation.
  static const std::vector<TForm*>& Forms();

  // Runs when the modal form is to close with mrOk, once FormCloseQuery has agreed and before
  // FormClose: the save of what the form edited. What it raises is shown, and the form stays open
  // with its values and without a result, for another OK or a Cancel.
  std::function<void()> OnSave;
  // What the close box (and Close) gives a modal form: Cancel, or OK for a form whose edits take
  // effect as they are made (it has no OK or Cancel), so that its OnSave runs as it closes.
  void SetCloseBoxResult(TModalResult value) { FCloseBoxResult = value; }

protected:
  // The passes of creation; a descendant's passes run, then TForm's, which calls FormCreate.
  virtual void DoCreate();

  // Handlers a form overrides.
  virtual void FormCreate() {}
  virtual void FormShow() {}
  virtual void FormCloseQuery(bool& canClose) { (void)canClose; }
  virtual void FormClose(TCloseAction& action) { (void)action; }

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

private:
  // A modal form's native window made again (Qt does so when the first browser or GL view
  // appears in a shown window) is no longer modal: the window under it takes the input and
  // rises above it. Shown again, it is modal once more.
  void RestoreModality();
  void ApplyWindowFlags();
  void ApplyFixedSize();
  void PlaceOnShow();
  void CheckModalResult();
  // FormCloseQuery and FormClose for a form that is to close; false when it stays.
  bool CloseModal();

  bool FCreated = false;
  TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
  TPosition FPosition = TPosition::poDesigned;
  TModalResult FModalResult = mrNone;
  TModalResult FCloseBoxResult = mrCancel;
  bool FInModal = false;
  bool FModalClosed = false;
  TCloseAction FCloseAction = TCloseAction::caHide;
  QEventLoop* FModalLoop = nullptr;
  // The thread's loop level while the form's own loop runs; a check that comes up inside a
  // deeper loop (a message box of the handler that set the result) waits until it is back.
  int FModalLoopLevel = 0;
  bool FModalCheckQueued = false;
  bool FModalCheckDeferred = false;
  bool FCheckingModal = false;
  bool FRestoringModality = false;
  bool FFixedSizeApplied = false;
  QSize FSavedMinimum;
  QSize FSavedMaximum;
};

class TFrame : public QWidget {
  Q_OBJECT

public:
  // A frame owns its components: a form's translation stops at it.
  explicit TFrame(QWidget* parent = nullptr);
  ~TFrame() override;

  void AfterConstruction();
  bool IsCreated() const { return FCreated; }

  std::string Name() const { return objectName().toStdString(); }
  void SetName(const std::string& name) { setObjectName(QString::fromStdString(name)); }

  TColor Color() const;
  void SetColor(TColor color);

  QObject* FindComponent(const std::string& name) const;
  template <class T>
  T* FindComponent(const std::string& name) const {
    return qobject_cast<T*>(FindComponent(name));
  }

protected:
  virtual void DoCreate() {}
  void showEvent(QShowEvent* event) override;

private:
  bool FCreated = false;
};

// The component of the name that owner owns: below owner in the object tree, not below another
// owner (a frame or form) inside it; compared without regard to case.
QObject* FindOwnedComponent(const QObject* owner, const std::string& name);

// Makes a form and completes its creation. Without an owner among the arguments the caller owns
// the form; with one the owner frees it too, so release the pointer in that case.
template <class T, class... Args>
std::unique_ptr<T> CreateForm(Args&&... args) {
  auto form = std::make_unique<T>(std::forward<Args>(args)...);
  form->AfterConstruction();
  return form;
}

// Makes a frame on its parent (which owns it) and completes its creation.
template <class T, class... Args>
T* CreateFrame(QWidget* parent, Args&&... args) {
  auto* frame = new T(parent, std::forward<Args>(args)...);
  frame->AfterConstruction();
  return frame;
}
