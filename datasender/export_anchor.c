/* The shared library KinodeDataSender is made of the static library bds_internal, linked whole;
   this file only gives the target a source of its own. */
int BdsExportAnchor_(void);
int BdsExportAnchor_(void) { return 0; }
