#pragma once

class QAbstractButton;
class QAction;

// Makes a button one more face of a command's action, as its menu entry is: a click triggers the
// action, and the two are enabled together whichever of them is switched, so a command never
// works from the menu while its button is grey.
void tieToCommand(QAbstractButton *button, QAction *command);
