#include "DoZhangCeDo.h"
// Placeholder: being written.
TForm12* Form12 = nullptr;
TForm12::TForm12(QWidget* parent) : QDialog(parent) {}
void TForm12::OpenForAdd() {}
void TForm12::OpenForChange() {}
void TForm12::Button1Click() {}
