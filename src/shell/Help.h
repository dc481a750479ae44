#pragma once
// The help page 松果簿.html beside the program, in a maximised help window.
// A missing page gives no message.

class QWidget;

// The help window belongs to owner (the main window): it goes when the main
// window goes, and it never keeps the program running on its own.
void ShowHelp(QWidget* owner = nullptr);
