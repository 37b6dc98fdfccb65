; T-Mail control file of the example node (the lines tally reads)
Mail_Out   C:\FIDO\NETMAIL
FileBoxes  C:\FIDO\BOXES
SubstList  subst.lst
Sys_Path   C:\T-MAIL
