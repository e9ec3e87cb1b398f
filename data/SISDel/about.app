\sys\bin\ABOUT.exe
\resource\apps\About.mif
\resource\apps\ABOUT_aif.mif
\private\10003a3f\apps\ABOUT_reg.rsc
