#pragma once
// Whether an action's update handler is running now (TAction::Update). An update handler only
// reads: the controls it reads take nothing of what the user is typing there (a number edit
// keeps its text as typed until the user leaves it or an OK takes it).

bool ActionUpdateRunning();
