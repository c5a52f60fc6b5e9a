// Does nothing when called; this unit defines only this empty function.
void qxEmotionsAnchor() {}
