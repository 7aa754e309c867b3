/* The shared library CkLib is made of the layers' static libraries, linked whole; this file only
   gives the target a source of its own. */
int CkLibExportAnchor_(void);
int CkLibExportAnchor_(void) { return 0; }
