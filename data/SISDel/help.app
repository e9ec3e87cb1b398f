\sys\bin\AiwHelpProvider.dll
\resource\plugins\AiwHelpProvider.rsc
\sys\bin\HelpEngine.dll
\sys\bin\cshelp.exe
\resource\apps\cshelp_aif.mif
\private\10003a3f\apps\cshelp_reg.rsc
\resource\apps\cshelp.mif
