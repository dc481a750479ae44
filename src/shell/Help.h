#pragma once
// The help page 松果簿.html beside the program, in a maximised help window.
// A missing page gives no message.
void ShowHelp();
