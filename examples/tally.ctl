; tally.ctl of the example node. Run tally from this directory.
;
; The node's configuration is written with DOS paths on drive C:, as a
; mailer running under DOS or OS/2 would have it; DriveC says where that
; drive lives on this host (relative to the current directory here).
DriveC        drive_c
Mailer        T-Mail
MailerCtl     C:\T-MAIL\T-MAIL.CTL
Address       2:5020/1.0@fidonet
Origin        Example_Node,_Moscow
ReportSummary summary.txt
ReportTen     topten.txt
; Both reports are also posted to All in a *.msg area and a Squish area.
MSGReportSummary C:\FIDO\REPORTS
MSGReportTen     C:\FIDO\REPORTS\
SQReportSummary  C:\FIDO\SQUISH\TALLY
SQReportTen      C:\FIDO\SQUISH\TALLY
