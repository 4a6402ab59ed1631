# Checks on a real Windows machine what Wine cannot show of the file layer
# and the memory of Quellor 3D's Windows build. Copy the test programs of a
# windows preset build (build/windows/tests/*.exe) and this script to one
# folder on an NTFS drive of Windows 10 1709 or later, then, as an ordinary
# user (not elevated):
#
#   powershell -ExecutionPolicy Bypass -File check-on-windows.ps1
#
# Each check prints PASS, FAIL or SKIP with its reason; the script exits 1
# when any check failed. It works in a scratch folder under %TEMP% and
# removes it at the end.
param([string]$Bin = $PSScriptRoot)

# Native programs' standard error is text to report, not a failure of the script.
$ErrorActionPreference = 'Continue'
$failed = 0
function Report([string]$Check, [bool]$Passed, [string]$Detail = '') {
    if ($Passed) { Write-Host "PASS  $Check" }
    else { Write-Host "FAIL  $Check  $Detail"; $script:failed++ }
}
function Skip([string]$Check, [string]$Why) { Write-Host "SKIP  $Check  ($Why)" }

$check = Join-Path $Bin 'quellor-file-check.exe'
[Console]::OutputEncoding = [Text.Encoding]::UTF8
function FileCheck { & $check @args 2>&1 | Out-String | ForEach-Object { $_.Trim() } }

$scratch = Join-Path $env:TEMP ("quellor-check-" + [guid]::NewGuid())
New-Item -ItemType Directory $scratch | Out-Null
try {
    # 1. The unit tests, where Windows answers what Wine skips (an ACL set by
    #    hand is kept by a replacement and passed on from a program to its
    #    drawing; a job's memory limit refuses a store), the widgets' on the
    #    system's own controls and fonts, and the shared promises of the file
    #    layer. The conversion's tests show their window and answer its boxes
    #    themselves.
    foreach ($suite in 'platform_GrowableArray_test', 'platform_JobMemoryLimit_test', 'platform_Text_test',
                       'platform_TStrings_test', 'platform_LineIndex_test',
                       'platform_FilePromises_test', 'platform_HiddenNames_test', 'platform_WriteWhole_test',
                       'platform_WindowsFiles_test', 'platform_FileSecurity_test',
                       'platform_WideText_test', 'platform_SystemText_test',
                       'platform_widgets_Common_test', 'platform_widgets_TextWrap_test',
                       'platform_widgets_TForm_test',
                       'conversion_Convert_Start_test', 'dxf_Dxf_Writer_test') {
        $exe = Join-Path $Bin "$suite.exe"
        if (-not (Test-Path $exe)) { Skip $suite 'not in this folder'; continue }
        $out = & $exe 2>&1 | Out-String
        Report $suite ($LASTEXITCODE -eq 0 -and $out -notmatch '\[  SKIPPED \]') ($out -split "`n" | Select-String 'FAILED|SKIPPED' | Out-String)
    }

    # 2. Share modes as another program sets them, here PowerShell's .NET.
    $program = Join-Path $scratch 'part.cnc'
    Set-Content -Path $program -Value 'G0X1' -NoNewline
    $writer = [IO.File]::Open($program, 'Open', 'Write', 'ReadWrite')
    $out = FileCheck load $program
    $writer.Close()
    Report 'a program open for writing in another process is refused' ($out -like '*The file is in use by another program') $out

    $drawing = Join-Path $scratch 'part+3D.dxf'
    Set-Content -Path $drawing -Value 'old' -NoNewline
    $viewer = [IO.File]::Open($drawing, 'Open', 'Read', 'ReadWrite, Delete')
    $out = FileCheck save $drawing 600
    $viewer.Close()
    Report 'a drawing open in a viewer that shares deletion is replaced (POSIX rename)' ($out -eq 'saved' -and (Get-Item $drawing).Length -eq 600) $out

    Set-Content -Path $drawing -Value 'old' -NoNewline
    $holder = [IO.File]::Open($drawing, 'Open', 'Read', 'None')
    $out = FileCheck save $drawing 600
    $holder.Close()
    Report 'a drawing held without sharing keeps its content' ($out -like 'Cannot create file*' -and (Get-Content $drawing -Raw) -eq 'old' -and (Get-ChildItem -Force $scratch).Count -eq 2) $out

    # A program under another program's batch oplock that is never given up:
    # the load says "in use" (after a few seconds) instead of holding the window.
    $held = Join-Path $scratch 'held.txt'
    $holder = Start-Process -FilePath $check -ArgumentList 'oplock', "`"$program`"", '60' -NoNewWindow -PassThru -RedirectStandardOutput $held
    for ($i = 0; $i -lt 50 -and -not ((Test-Path $held) -and (Get-Content $held -Raw) -match 'held|not granted')); $i++) { Start-Sleep -Milliseconds 100 }
    if ((Test-Path $held) -and (Get-Content $held -Raw) -match 'held') {
        $out = FileCheck load $program
        Report 'a program under an oplock that is never given up is refused as in use' ($out -like '*The file is in use by another program') $out
    } else {
        Skip 'a program under an oplock' 'the file system gave no batch oplock'
    }
    Stop-Process -Id $holder.Id -Force -ErrorAction SilentlyContinue
    $holder.WaitForExit()
    Remove-Item -Force $held -ErrorAction SilentlyContinue

    # 3. Attributes: hidden kept by a replacement; a read-only drawing refused, kept.
    Set-Content -Path $drawing -Value 'old' -NoNewline
    (Get-Item $drawing).Attributes = 'Hidden, Archive'
    $out = FileCheck save $drawing 600
    Report 'a replacement keeps the hidden attribute' ($out -eq 'saved' -and ((Get-Item -Force $drawing).Attributes -band [IO.FileAttributes]::Hidden)) $out
    (Get-Item -Force $drawing).Attributes = 'ReadOnly'
    $out = FileCheck save $drawing 60
    (Get-Item -Force $drawing).Attributes = 'Normal'
    Report 'a read-only drawing is refused and kept' ($out -like 'Cannot create file*' -and (Get-Item $drawing).Length -eq 600) $out

    # A new drawing made from a program whose ACL was set by hand (protected
    # from inheritance) gets that ACL, not the folder's, with everyone else's
    # rights cut to reading: here everyone's full control.
    icacls $program /inheritance:r /grant:r "$($env:USERNAME):F" '*S-1-1-0:F' | Out-Null
    $made = Join-Path $scratch 'made+3D.dxf'
    $out = FileCheck convert $program $made
    $acl = Get-Acl $made
    $everyone = $acl.Access | Where-Object { $_.IdentityReference.Translate([Security.Principal.SecurityIdentifier]).Value -eq 'S-1-1-0' }
    Report "a new drawing takes its program's ACL set by hand, others reading alone" ($out -eq 'saved' -and $acl.AreAccessRulesProtected -and $acl.Access.Count -eq 2 -and "$($everyone.FileSystemRights)" -eq 'Read, Synchronize') "$out; everyone: $($everyone.FileSystemRights)"
    Remove-Item -Force $made
    icacls $program /reset | Out-Null

    # 4. Room before the first byte: a drawing larger than the free room of
    #    its drive is refused before it is written, and leaves nothing.
    $free = (Get-PSDrive ($scratch.Substring(0, 1))).Free
    $big = Join-Path $scratch 'big+3D.dxf'
    $out = FileCheck save $big ($free + 1GB)
    Report 'a drawing larger than the free room is refused before its first byte' ($out -like 'Cannot create file*' -and -not (Test-Path $big) -and (Get-ChildItem -Force $scratch).Count -eq 2) $out

    # 5. Junctions and links: the user's own are followed.
    $target = Join-Path $scratch 'target'
    New-Item -ItemType Directory $target | Out-Null
    New-Item -ItemType Junction -Path (Join-Path $scratch 'junction') -Target $target | Out-Null
    $out = FileCheck save (Join-Path $scratch 'junction\part+3D.dxf') 600
    Report "a save through the user's junction lands in its target" ($out -eq 'saved' -and (Test-Path (Join-Path $target 'part+3D.dxf'))) $out
    try {
        New-Item -ItemType SymbolicLink -Path (Join-Path $scratch 'link+3D.dxf') -Target (Join-Path $target 'part+3D.dxf') -ErrorAction Stop | Out-Null
        $out = FileCheck save (Join-Path $scratch 'link+3D.dxf') 60
        Report "a save through the user's symbolic link replaces the file it names" ($out -eq 'saved' -and (Get-Item (Join-Path $target 'part+3D.dxf')).Length -eq 60 -and ((Get-Item (Join-Path $scratch 'link+3D.dxf')).LinkType -eq 'SymbolicLink')) $out
    } catch {
        Skip 'symbolic links' 'this user may not make them (Developer Mode off)'
    }
    Skip "another user's link in a shared folder is not followed" 'needs a second account: make a link in C:\Users\Public as another user, then save through it: "Access is denied."'

    Skip 'write-through' 'FlushFileBuffers before the rename is seen in Process Monitor (FlushBuffersFile, then SetRenameInformationFile), not by a script'
} finally {
    Remove-Item -Recurse -Force $scratch -ErrorAction SilentlyContinue
}
if ($failed) { Write-Host "$failed check(s) failed"; exit 1 }
Write-Host 'all checks passed or were skipped with their reason'
